/*
 * Converts between the `allow` lines of a project's settings file and model.allowedAddresses.
 * Reading takes the entries from SidecarFile and passes each value through ParseAddresses, which
 * keeps an item only if Ipv4 accepts it. Writing joins the list with AddressList into a single
 * entry that ParseAddresses can read back.
 */
#include "ServerSettings.h"

#include <cstdio>
#include <sstream>

#include "ProjectModel.h"
#include "SidecarFile.h"

namespace {

constexpr const char* kAllowKey = "allow";

// Four decimal parts of 0 to 255, written back without leading zeros.
bool Ipv4(const std::string& text, std::string& dotted) {
  int parts[4];
  int at = 0;
  for (int part = 0; part < 4; ++part) {
    // The dot before parts 2 to 4 is consumed by `at++` inside the condition; the size test must
    // stay in front of it, or text ending early would be read past its end.
    if (part > 0 && (at >= static_cast<int>(text.size()) || text[at++] != '.')) return false;
    int digits = 0;
    int value = 0;
    for (; at < static_cast<int>(text.size()) && text[at] >= '0' && text[at] <= '9'; ++at, ++digits)
      value = value * 10 + (text[at] - '0');
    // No digits catches two dots in a row, more than three catches "0001", and the value test
    // catches "256".
    if (digits == 0 || digits > 3 || value > 255) return false;
    parts[part] = value;
  }
  if (at != static_cast<int>(text.size())) return false;
  // Four groups of three digits and three dots make 15 characters, plus the terminator.
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%d.%d.%d.%d", parts[0], parts[1], parts[2], parts[3]);
  dotted = buffer;
  return true;
}

}  // namespace

std::string ServerSettings::ParseAddresses(const std::string& text,
                                           std::vector<std::string>& addresses) {
  std::string spaced = text;
  for (char& c : spaced)
    if (c == ',') c = ' ';
  // Collected apart from the caller's list, which stays unchanged when an item is refused.
  std::vector<std::string> parsed;
  std::istringstream items(spaced);
  for (std::string item; items >> item;) {
    std::string dotted;
    if (!Ipv4(item, dotted)) return item;
    parsed.push_back(dotted);
  }
  addresses = std::move(parsed);
  return {};
}

std::string ServerSettings::AddressList(const std::vector<std::string>& addresses) {
  std::string list;
  for (const std::string& address : addresses) list += (list.empty() ? "" : ", ") + address;
  return list;
}

std::string ServerSettings::Read(ProjectModel& model) {
  const std::string path = SidecarFile::PathFor(model, kExtension);
  std::vector<SidecarFile::Entry> entries;
  model.allowedAddresses.clear();
  if (std::string error = SidecarFile::Read(path, entries); !error.empty()) return error;
  const std::string name = model.projectName + "." + kExtension;
  for (const SidecarFile::Entry& entry : entries) {
    const std::string where = name + " line " + std::to_string(entry.line) + ": ";
    if (entry.key != kAllowKey) return where + "unknown setting \"" + entry.key + "\"";
    std::vector<std::string> addresses;
    if (const std::string bad = ParseAddresses(entry.value, addresses); !bad.empty())
      return where + "\"" + bad + "\" is not an IPv4 address";
    // Several `allow` lines add up, in file order and with duplicates kept.
    model.allowedAddresses.insert(model.allowedAddresses.end(), addresses.begin(), addresses.end());
  }
  return {};
}

std::string ServerSettings::Write(const ProjectModel& model) {
  std::vector<SidecarFile::Entry> entries;
  if (!model.allowedAddresses.empty())
    entries.push_back({kAllowKey, AddressList(model.allowedAddresses), 0});
  return SidecarFile::Write(SidecarFile::PathFor(model, kExtension),
                            "Server settings: the addresses whose controllers may register.",
                            entries);
}
