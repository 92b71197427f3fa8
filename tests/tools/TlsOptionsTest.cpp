/*
 * Runs a table of command lines through the TLS option parser and compares either the exact
 * refusal text or the four settings read. Read turns the parser's three outcomes (settings, no
 * TLS, exception) into a string and a settings object, so one loop can check every row.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TlsOptions.h"

namespace {

// Returns the refusal text, or an empty string when the arguments were read; `settings` is written
// only in the second case.
std::string Read(const std::vector<std::string>& arguments, quelvra::TlsSettings& settings) {
  try {
    const std::optional<quelvra::TlsSettings> read =
        ReadTlsOptions(OptionValues(arguments, WithTlsOptions({})));
    // The marker "plain" in the certificate field tells an absent result, as for no arguments,
    // from TLS settings that are merely empty.
    settings = read.value_or(quelvra::TlsSettings{"plain", "", "", ""});
    return "";
  } catch (const std::invalid_argument& error) {
    return error.what();
  }
}

// The controllers' TLS options: a link that cannot be made is refused on the command line, a
// pin is kept in the colon form whatever form it was given in.
TEST(TlsOptions, MakeALinkOrSayWhyNot) {
  const std::string pin =
      "37:19:57:97:D0:43:92:B3:03:3A:D6:3B:9B:24:82:0E:4B:F7:03:B7:48:DB:8D:7F:15:14:96:4C:E1:2E:"
      "27:CA";
  // The same 32 bytes as `pin`, in lower case without colons, so the second row shows the
  // conversion to the colon form.
  const std::string lower = "37195797d04392b3033ad63b9b24820e4bf703b748db8d7f1514964ce12e27ca";
  const struct {
    std::vector<std::string> arguments;
    std::string error;  // empty: read
    quelvra::TlsSettings settings;
  } cases[] = {
      {{}, "", {"plain", "", "", ""}},
      {{"--tls", "--server-fingerprint", lower, "--cert", "c.crt", "--key", "c.key"},
       "",
       {"c.crt", "c.key", pin, ""}},
      {{"--tls", "--ca", "ca.crt", "--cert", "c.crt", "--key", "c.key"},
       "",
       {"c.crt", "c.key", "", "ca.crt"}},
      {{"--cert", "c.crt"}, "--cert: applies to --tls only", {}},
      {{"--tls", "--server-fingerprint", pin, "--key", "c.key"},
       "--cert: needed with --tls: the coordinator accepts a controller by its certificate",
       {}},
      {{"--tls", "--cert", "c.crt", "--key", "c.key"},
       "--tls: needs --server-fingerprint FP or --ca FILE to check the coordinator",
       {}},
      {{"--tls", "--server-fingerprint", pin, "--ca", "ca.crt", "--cert", "c.crt", "--key",
        "c.key"},
       "--tls: give --server-fingerprint or --ca, not both",
       {}},
      {{"--tls", "--server-fingerprint", pin.substr(3), "--cert", "c.crt", "--key", "c.key"},
       "--server-fingerprint: '" + pin.substr(3) +
           "' is not a SHA-256 fingerprint (32 hex pairs, colons optional)",
       {}},
  };
  for (const auto& c : cases) {
    std::string line;
    for (const std::string& argument : c.arguments) line += argument + " ";
    SCOPED_TRACE(line);
    quelvra::TlsSettings settings;
    EXPECT_EQ(Read(c.arguments, settings), c.error);
    // A refused row has no settings to compare: Read left them as constructed.
    if (!c.error.empty()) continue;
    EXPECT_EQ(settings.certificateFile, c.settings.certificateFile);
    EXPECT_EQ(settings.keyFile, c.settings.keyFile);
    EXPECT_EQ(settings.serverFingerprint, c.settings.serverFingerprint);
    EXPECT_EQ(settings.caFile, c.settings.caFile);
  }
}

}  // namespace
