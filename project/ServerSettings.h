#pragma once

#include <string>
#include <vector>

class ProjectModel;

// The server's settings beside the project file, in NAME.server: the addresses whose controllers
// may register, `allow = 127.0.0.1, 10.1.2.3`, and TLS for their links (`tls = on`,
// `certificate = FILE`, `key = FILE`, `accept = FINGERPRINT, ...`), and how long a link may
// stay silent before it counts as lost (`silence = 5`, seconds). Without the file every address
// may, over plain TCP, and a silent link is waited for as TCP waits.
class ServerSettings {
 public:
  static constexpr const char* kExtension = "server";

  // Reads NAME.server of the model's project into allowedAddresses, tls and silenceSeconds; a
  // missing file allows every address, without TLS. Returns an empty text when read, otherwise what
  // is wrong, naming the line.
  static std::string Read(ProjectModel& model);
  // Writes NAME.server, or removes it when every address may register, nothing of TLS is set and
  // there is no silence limit.
  // Returns an empty text when written, otherwise the file and the system's reason.
  static std::string Write(const ProjectModel& model);

  // "127.0.0.1, 10.1.2.3" (commas or blanks between) into dotted IPv4 addresses; an empty text
  // gives none. Returns the first item that is not an IPv4 address, empty when every one is.
  static std::string ParseAddresses(const std::string& text, std::vector<std::string>& addresses);
  // The addresses as the file and the Server page write them: "127.0.0.1, 10.1.2.3".
  static std::string AddressList(const std::vector<std::string>& addresses);
  // "ab:cd:..., ABCD..." (commas or blanks between; upper or lower case, with or without colons)
  // into SHA-256 fingerprints in the colon form. Returns the first item that is not one.
  static std::string ParseFingerprints(const std::string& text,
                                       std::vector<std::string>& fingerprints);
  // The fingerprints as the file and the Server page write them: "AB:CD:..., 12:34:...".
  static std::string FingerprintList(const std::vector<std::string>& fingerprints);
};
