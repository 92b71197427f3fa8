#pragma once

#include <string>

namespace quelvra {

// What a controller needs for a TLS link to the coordinator: its own certificate and key, which
// the coordinator accepts by the certificate's fingerprint, and one way to know the coordinator:
// the fingerprint of its certificate (a pin) or the CA that signed it.
struct TlsSettings {
  std::string certificateFile;  // PEM
  std::string keyFile;          // PEM, unencrypted, readable by its owner only
  // The coordinator's certificate by SHA-256 fingerprint, colon form; empty when caFile is set.
  std::string serverFingerprint;
  // CA certificates (PEM) the coordinator's certificate must chain to, its name or address
  // matching the host connected to; empty when pinned.
  std::string caFile;
};

}  // namespace quelvra
