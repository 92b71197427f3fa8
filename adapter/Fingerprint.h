#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quelvra {

// A certificate's SHA-256 fingerprint as openssl x509 -fingerprint -sha256 shows it: 32 hex
// pairs, upper case, joined by ':'. Read in either case, with or without the colons.
std::optional<std::string> CanonicalFingerprint(std::string_view text);

// The colon form of the SHA-256 digest of a certificate's DER bytes.
std::string FingerprintOfDer(std::string_view der);

}  // namespace quelvra
