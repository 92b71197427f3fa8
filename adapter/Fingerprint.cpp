/*
 * Brings SHA-256 certificate fingerprints to one text form, so that two of them can be compared as
 * plain strings. CanonicalFingerprint does this for text from outside, and FingerprintOf computes
 * the same form from a certificate.
 */
#include "Fingerprint.h"

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <cctype>
#include <cstdio>
#include <memory>

namespace quelvra {

namespace {

constexpr int kDigestBytes = 32;

std::string ColonForm(const unsigned char* digest) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string text;
  for (int i = 0; i < kDigestBytes; ++i) {
    if (i > 0) text += ':';
    // The high four bits come first: the byte 0xA7 gives "A7".
    text += kHex[digest[i] >> 4];
    text += kHex[digest[i] & 0xf];
  }
  return text;
}

}  // namespace

std::optional<std::string> CanonicalFingerprint(std::string_view text) {
  std::string digits;
  for (const char c : text) {
    // Colons are dropped wherever they stand and put back by the loop below, so "ab:cd" and "ABCD"
    // both count as the digits ABCD.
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

std::string FingerprintOf(X509* certificate) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  // "unknown" can equal no canonical fingerprint, so a failed digest matches no pin.
  if (X509_digest(certificate, EVP_sha256(), digest, &length) != 1) return "unknown";
  return ColonForm(digest);
}

std::string FingerprintOfFile(const std::string& path) {
  std::unique_ptr<FILE, decltype(&std::fclose)> file(std::fopen(path.c_str(), "r"), std::fclose);
  if (!file) return "";
  std::unique_ptr<X509, decltype(&X509_free)> certificate(
      PEM_read_X509(file.get(), nullptr, nullptr, nullptr), X509_free);
  return certificate ? FingerprintOf(certificate.get()) : "";
}

}  // namespace quelvra
