#pragma once

#include <string>
#include <vector>

// TLS for the controllers' links, as NAME.server sets it: off, every link is plain TCP. On, a
// controller is served only over TLS 1.2 or later and only when the certificate it presents is
// one of `accepted`: the pin is the check, no chain or name is verified.
struct ServerTls {
  bool on = false;
  // The coordinator's certificate and unencrypted key (PEM), as written in the file: a relative
  // path is relative to the project folder. The key's contents are never held here.
  std::string certificate;
  std::string key;
  // SHA-256 fingerprints of the controllers' certificates, "AB:CD:..." (32 upper-case pairs).
  std::vector<std::string> accepted;

  // Whether NAME.server has anything of TLS to write.
  bool Named() const { return on || !certificate.empty() || !key.empty() || !accepted.empty(); }
};

// The certificate a controller presented over TLS; both empty on plain TCP.
struct PresentedCertificate {
  std::string fingerprint;  // "AB:CD:..."
  std::string commonName;   // of its subject; empty when it has none
};
