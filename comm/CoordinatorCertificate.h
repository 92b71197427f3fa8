#pragma once

#include <memory>
#include <string>

class ProjectModel;
class QSslCertificate;
typedef struct ssl_ctx_st SSL_CTX;

// The coordinator's side of TLS as NAME.server names it: its certificate and key, checked before
// the server listens, and how a presented certificate is named. The key goes into the TLS
// context only: no text made here holds a byte of it.
class CoordinatorCertificate {
 public:
  // Reads the certificate and key of model.tls into a server context: TLS 1.2 or later, and every
  // controller asked for its certificate (whose pin is checked once the handshake is done).
  // Returns an empty text when both files are fit, otherwise why not: a file that cannot be read,
  // is not PEM, a key that group or others may read, a key that is not the certificate's.
  static std::string Configure(const ProjectModel& model, QSslCertificate& certificate,
                               std::shared_ptr<SSL_CTX>& context);
  // The fingerprint of the certificate file model.tls names; empty, with `error` saying why,
  // when it cannot be read.
  static std::string FileFingerprint(const ProjectModel& model, std::string& error);
  // SHA-256 of the certificate's DER bytes, "AB:CD:...".
  static std::string Fingerprint(const QSslCertificate& certificate);
  // The subject's common name; empty when it has none.
  static std::string CommonName(const QSslCertificate& certificate);
  // A file of NAME.server: a relative path is in the project folder.
  static std::string PathOf(const ProjectModel& model, const std::string& file);
};
