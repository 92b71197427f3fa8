/*
 * Reads a project's server settings from their sidecar file into the model and writes them back.
 * Read clears the model's fields, then handles the entries one by one by key; address and
 * fingerprint lists go through ParseItems, which is handed Ipv4 or Fingerprint to check and
 * rewrite each item. Read thus stores the items in one spelling, and Write joins them with commas,
 * a form the same parsers accept. The public Parse and List functions give other callers that same
 * conversion.
 */
#include "ServerSettings.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "ProjectModel.h"
#include "SidecarFile.h"

namespace {

constexpr const char* kAllowKey = "allow";
constexpr const char* kTlsKey = "tls";
constexpr const char* kCertificateKey = "certificate";
constexpr const char* kKeyKey = "key";
constexpr const char* kAcceptKey = "accept";
constexpr const char* kSilenceKey = "silence";
// A SHA-256 digest has 32 bytes, hence the 64 hex digits asked for below.
constexpr int kFingerprintBytes = 32;
constexpr int kMaxSilenceSeconds = 3600;

// 64 hex digits, colons anywhere between them, into "AB:CD:...".
bool Fingerprint(const std::string& text, std::string& colonForm) {
  std::string digits;
  for (const char c : text) {
    if (c == ':') continue;
    // A plain char above 127 may be negative, which isxdigit must not be given, hence the cast.
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    digits += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  // Tested before `colonForm` is touched, so a refused text leaves the caller's string as it was.
  if (digits.size() != 2 * kFingerprintBytes) return false;
  colonForm.clear();
  for (size_t at = 0; at < digits.size(); at += 2)
    colonForm += (at == 0 ? "" : ":") + digits.substr(at, 2);
  return true;
}

std::string Joined(const std::vector<std::string>& items) {
  std::string list;
  for (const std::string& item : items) list += (list.empty() ? "" : ", ") + item;
  return list;
}

// Four decimal parts of 0 to 255, written back without leading zeros.
bool Ipv4(const std::string& text, std::string& dotted) {
  int parts[4];
  int at = 0;
  for (int part = 0; part < 4; ++part) {
    if (part > 0 && (at >= static_cast<int>(text.size()) || text[at++] != '.')) return false;
    int digits = 0;
    int value = 0;
    for (; at < static_cast<int>(text.size()) && text[at] >= '0' && text[at] <= '9'; ++at, ++digits)
      value = value * 10 + (text[at] - '0');
    // Leading zeros are allowed within the three digits: a part "010" passes and is written back
    // as 10, read as decimal and not octal, while 256 is refused.
    if (digits == 0 || digits > 3 || value > 255) return false;
    parts[part] = value;
  }
  // Text after the fourth part, such as a port or a fifth part, makes the whole item invalid.
  if (at != static_cast<int>(text.size())) return false;
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%d.%d.%d.%d", parts[0], parts[1], parts[2], parts[3]);
  dotted = buffer;
  return true;
}

// The items of a list, commas or blanks between, each written as `written` writes it (false: not
// one). Returns the first item that is not one; `items` holds them all only when there is none.
std::string ParseItems(const std::string& text, bool (*written)(const std::string&, std::string&),
                       std::vector<std::string>& items) {
  std::string spaced = text;
  for (char& c : spaced)
    if (c == ',') c = ' ';
  // Collected apart, so that a bad item in the middle leaves `items` as it was. The stream yields
  // no empty item, so an empty return value can only mean success; a blank text succeeds with an
  // empty list.
  std::vector<std::string> parsed;
  std::istringstream stream(spaced);
  for (std::string item; stream >> item;) {
    std::string form;
    if (!written(item, form)) return item;
    parsed.push_back(form);
  }
  items = std::move(parsed);
  return {};
}

}  // namespace

std::string ServerSettings::ParseAddresses(const std::string& text,
                                           std::vector<std::string>& addresses) {
  return ParseItems(text, Ipv4, addresses);
}

std::string ServerSettings::AddressList(const std::vector<std::string>& addresses) {
  return Joined(addresses);
}

std::string ServerSettings::ParseFingerprints(const std::string& text,
                                              std::vector<std::string>& fingerprints) {
  return ParseItems(text, Fingerprint, fingerprints);
}

std::string ServerSettings::FingerprintList(const std::vector<std::string>& fingerprints) {
  return Joined(fingerprints);
}

// Settings are stored as their lines are read and are not taken back on an error: those ahead of a
// refused line stay in the model, so the returned text has to be looked at first.
std::string ServerSettings::Read(ProjectModel& model) {
  const std::string path = SidecarFile::PathFor(model, kExtension);
  std::vector<SidecarFile::Entry> entries;
  model.allowedAddresses.clear();
  model.tls = ServerTls();
  model.silenceSeconds = 0;
  if (std::string error = SidecarFile::Read(path, entries); !error.empty()) return error;
  const std::string name = model.projectName + "." + kExtension;
  for (const SidecarFile::Entry& entry : entries) {
    const std::string where = name + " line " + std::to_string(entry.line) + ": ";
    if (entry.key == kAllowKey) {
      std::vector<std::string> addresses;
      if (const std::string bad = ParseAddresses(entry.value, addresses); !bad.empty())
        return where + "\"" + bad + "\" is not an IPv4 address";
      // Repeated allow lines add up, as accept lines do below; for the other keys a later line
      // replaces an earlier one.
      model.allowedAddresses.insert(model.allowedAddresses.end(), addresses.begin(),
                                    addresses.end());
    } else if (entry.key == kTlsKey) {
      if (entry.value != "on" && entry.value != "off")
        return where + "tls is \"" + entry.value + "\", not on or off";
      model.tls.on = entry.value == "on";
    } else if (entry.key == kCertificateKey || entry.key == kKeyKey) {
      if (entry.value.empty()) return where + entry.key + " names no file";
      (entry.key == kKeyKey ? model.tls.key : model.tls.certificate) = entry.value;
    } else if (entry.key == kAcceptKey) {
      std::vector<std::string> fingerprints;
      if (const std::string bad = ParseFingerprints(entry.value, fingerprints); !bad.empty())
        return where + "\"" + bad + "\" is not a SHA-256 certificate fingerprint";
      model.tls.accepted.insert(model.tls.accepted.end(), fingerprints.begin(), fingerprints.end());
    } else if (entry.key == kSilenceKey) {
      char* end = nullptr;
      const long seconds = std::strtol(entry.value.c_str(), &end, 10);
      // `*end` must be the closing zero, so "30s" is refused. A number too large for long comes
      // back as the largest long and fails the upper bound, so errno need not be asked.
      if (entry.value.empty() || *end != '\0' || seconds < 1 || seconds > kMaxSilenceSeconds)
        return where + "silence is \"" + entry.value + "\", not a number of seconds from 1 to " +
               std::to_string(kMaxSilenceSeconds);
      model.silenceSeconds = static_cast<int>(seconds);
    } else {
      return where + "unknown setting \"" + entry.key + "\"";
    }
  }
  return {};
}

std::string ServerSettings::Write(const ProjectModel& model) {
  std::vector<SidecarFile::Entry> entries;
  if (!model.allowedAddresses.empty())
    entries.push_back({kAllowKey, AddressList(model.allowedAddresses), 0});
  std::string header = "Server settings: the addresses whose controllers may register.";
  const ServerTls& tls = model.tls;
  if (tls.Named()) {
    header +=
        "\nTLS: the coordinator's certificate and key, the controllers' certificates it accepts.";
    // Written when off too, so the certificate and key names can stay in the file while TLS is not
    // in use.
    entries.push_back({kTlsKey, tls.on ? "on" : "off", 0});
    if (!tls.certificate.empty()) entries.push_back({kCertificateKey, tls.certificate, 0});
    if (!tls.key.empty()) entries.push_back({kKeyKey, tls.key, 0});
    if (!tls.accepted.empty()) entries.push_back({kAcceptKey, FingerprintList(tls.accepted), 0});
  }
  // Zero means not set and is left out; Read would refuse it as below 1.
  if (model.silenceSeconds > 0) {
    header += "\nSilence: the seconds a controller's link may stay silent before it is lost.";
    entries.push_back({kSilenceKey, std::to_string(model.silenceSeconds), 0});
  }
  return SidecarFile::Write(SidecarFile::PathFor(model, kExtension), header, entries);
}
