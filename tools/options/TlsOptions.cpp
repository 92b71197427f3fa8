/*
 * Registers the TLS options, turns them into settings and words the message for a connection
 * closed too early. A tool passes its names through WithTlsOptions before parsing, then gives the
 * parsed values to ReadTlsOptions. The optional it returns also tells NotNumberedReason which kind
 * of link was tried: empty means plain TCP.
 */
#include "TlsOptions.h"

#include "Fingerprint.h"

const char* const kTlsUsage = R"(TLS (a coordinator with tls = on):
  --tls             connect over TLS 1.2 or later, never over plain TCP
  --server-fingerprint FP  the coordinator's certificate by its SHA-256 fingerprint, as
                    openssl x509 -in C.pem -noout -fingerprint -sha256 prints it (either case,
                    colons optional)
  --ca FILE         instead of a fingerprint: the CA certificates (PEM) the coordinator's
                    certificate must be signed by, for the name or address --host gives
  --cert FILE       this controller's certificate (PEM), which the coordinator accepts by its
                    fingerprint
  --key FILE        its key (PEM, unencrypted); refused when group or others may read it
)";

namespace {

// The coordinator also closes a controller that comes when every substructure has its own.
constexpr const char* kAllTaken = "or has it all its controllers already?";

// Used both to register the options and to refuse them without --tls, so a new valued option
// belongs here.
constexpr const char* kValued[] = {"--server-fingerprint", "--ca", "--cert", "--key"};

}  // namespace

OptionNames WithTlsOptions(OptionNames names) {
  names.flags.insert("--tls");
  names.valued.insert(std::begin(kValued), std::end(kValued));
  return names;
}

std::optional<quelvra::TlsSettings> ReadTlsOptions(const OptionValues& given) {
  if (!given.Has("--tls")) {
    // Refused rather than ignored, or a command line that names certificates would connect over
    // plain TCP unnoticed.
    for (const char* option : kValued)
      if (given.Has(option)) BadOption(option, "applies to --tls only");
    return std::nullopt;
  }
  for (const char* option : {"--cert", "--key"})
    if (!given.Has(option))
      BadOption(option,
                "needed with --tls: the coordinator accepts a controller by its certificate");
  const bool pinned = given.Has("--server-fingerprint");
  // Equal means both or neither was given: with both, pinned is true and the first message
  // applies; with neither, the second.
  if (pinned == given.Has("--ca"))
    BadOption("--tls", pinned
                           ? "give --server-fingerprint or --ca, not both"
                           : "needs --server-fingerprint FP or --ca FILE to check the coordinator");
  quelvra::TlsSettings settings{given.Text("--cert"), given.Text("--key"), "", ""};
  if (pinned) {
    const std::string& text = given.Text("--server-fingerprint");
    const std::optional<std::string> fingerprint = quelvra::CanonicalFingerprint(text);
    // BadOption does not return, so the fingerprint is present when it is dereferenced below.
    if (!fingerprint)
      BadOption("--server-fingerprint",
                "'" + text + "' is not a SHA-256 fingerprint (32 hex pairs, colons optional)");
    // Stored in the form CanonicalFingerprint returns, not as typed; caFile stays empty on this
    // path.
    settings.serverFingerprint = *fingerprint;
  } else {
    settings.caFile = given.Text("--ca");
  }
  return settings;
}

std::string NotNumberedReason(const std::optional<quelvra::TlsSettings>& settings,
                              const std::string& host, int port) {
  const std::string closed = "the coordinator at " + host + ":" + std::to_string(port) +
                             " closed the connection before giving this controller a number: ";
  if (!settings)
    return closed + "does it take TLS controllers only (--tls), or not this computer's address, " +
           kAllTaken;
  // The file is read again for this message; when no fingerprint comes back, its path is named
  // instead.
  const std::string fingerprint = quelvra::FingerprintOfFile(settings->certificateFile);
  return closed + "is its certificate " +
         (fingerprint.empty() ? settings->certificateFile : fingerprint) +
         " among those the coordinator accepts, " + kAllTaken;
}
