#pragma once

#include <openssl/x509.h>

#include <optional>
#include <string>
#include <string_view>

namespace quelvra {

// A certificate's SHA-256 fingerprint as openssl x509 -fingerprint -sha256 shows it: 32 hex
// pairs, upper case, joined by ':'. Read in either case, with or without the colons.
std::optional<std::string> CanonicalFingerprint(std::string_view text);

// The colon form of a certificate's fingerprint.
std::string FingerprintOf(X509* certificate);
// That of the first certificate of a PEM file; empty when it cannot be read.
std::string FingerprintOfFile(const std::string& path);

}  // namespace quelvra
