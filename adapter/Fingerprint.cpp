#include "Fingerprint.h"

#include <openssl/evp.h>

#include <cctype>

namespace quelvra {

namespace {

constexpr int kDigestBytes = 32;

std::string ColonForm(const unsigned char* digest) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string text;
  for (int i = 0; i < kDigestBytes; ++i) {
    if (i > 0) text += ':';
    text += kHex[digest[i] >> 4];
    text += kHex[digest[i] & 0xf];
  }
  return text;
}

}  // namespace

std::optional<std::string> CanonicalFingerprint(std::string_view text) {
  std::string digits;
  for (const char c : text) {
    if (c == ':') continue;
    if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
    digits += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  if (digits.size() != 2 * kDigestBytes) return std::nullopt;
  std::string canonical;
  for (size_t at = 0; at < digits.size(); at += 2) {
    if (at > 0) canonical += ':';
    canonical.append(digits, at, 2);
  }
  return canonical;
}

std::string FingerprintOfDer(std::string_view der) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(der.data(), der.size(), digest, &length, EVP_sha256(), nullptr);
  return ColonForm(digest);
}

}  // namespace quelvra
