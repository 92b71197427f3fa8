#include "CoordinatorCertificate.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <sys/stat.h>

#include <QFile>
#include <QSslCertificate>
#include <QSslSocket>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>

#include "project/Printed.h"
#include "project/ProjectModel.h"

namespace {

// The whole file; empty, with `error` set, when it cannot be read.
QByteArray FileBytes(const std::string& path, std::string& error) {
  QFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::ReadOnly)) {
    error = path + ": " + file.errorString().toStdString();
    return {};
  }
  return file.readAll();
}

// The first certificate of a PEM file's bytes; a null one, with `error` set, when there is none.
QSslCertificate PemCertificate(const QByteArray& pem, const std::string& path, std::string& error) {
  const QList<QSslCertificate> certificates = QSslCertificate::fromData(pem, QSsl::Pem);
  if (certificates.isEmpty() || certificates.front().isNull()) {
    error = path + ": not a PEM certificate";
    return QSslCertificate();
  }
  return certificates.front();
}

// Whoever else may read the key could be the coordinator.
std::string KeyExposed(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return path + ": " + std::strerror(errno);
  if ((status.st_mode & (S_IRGRP | S_IROTH)) == 0) return {};
  return Printed("%s: group or others may read this key (mode %04o); chmod 600 %s", path.c_str(),
                 static_cast<unsigned>(status.st_mode & 07777), path.c_str());
}

using Bio = std::unique_ptr<BIO, decltype(&BIO_free)>;

Bio MemoryOf(const QByteArray& bytes) {
  return Bio(BIO_new_mem_buf(bytes.constData(), static_cast<int>(bytes.size())), BIO_free);
}

// An encrypted key would ask for its pass phrase on the terminal; it is refused instead.
int NoPassPhrase(char*, int, int, void*) { return 0; }

// A server context of the certificate file's chain and the key; empty, with `error` set, when
// OpenSSL refuses them.
std::shared_ptr<SSL_CTX> ServerContext(const QByteArray& certificatePem, const QByteArray& keyPem,
                                       const std::string& certificatePath,
                                       const std::string& keyPath, std::string& error) {
  std::shared_ptr<SSL_CTX> context(SSL_CTX_new(TLS_server_method()), SSL_CTX_free);
  const Bio keyBio = MemoryOf(keyPem);
  const std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
      PEM_read_bio_PrivateKey(keyBio.get(), nullptr, NoPassPhrase, nullptr), EVP_PKEY_free);
  const Bio certificateBio = MemoryOf(certificatePem);
  std::unique_ptr<X509, decltype(&X509_free)> certificate(
      PEM_read_bio_X509(certificateBio.get(), nullptr, NoPassPhrase, nullptr), X509_free);
  if (!key) {
    error = keyPath + ": not an unencrypted PEM private key";
  } else if (!certificate || X509_check_private_key(certificate.get(), key.get()) != 1) {
    error = keyPath + ": this key is not the key of the certificate " + certificatePath;
  } else if (!context || SSL_CTX_use_certificate(context.get(), certificate.get()) != 1 ||
             SSL_CTX_use_PrivateKey(context.get(), key.get()) != 1) {
    error = certificatePath + ": OpenSSL does not take this certificate and key";
  }
  // The rest of the file is the chain up to the controllers' CA, sent with the certificate.
  while (error.empty()) {
    certificate.reset(PEM_read_bio_X509(certificateBio.get(), nullptr, NoPassPhrase, nullptr));
    if (!certificate) break;
    SSL_CTX_add1_chain_cert(context.get(), certificate.get());
  }
  ERR_clear_error();
  if (!error.empty()) return nullptr;
  SSL_CTX_set_min_proto_version(context.get(), TLS1_2_VERSION);
  // Every link is a full handshake with the controller's certificate: no session to resume.
  SSL_CTX_set_num_tickets(context.get(), 0);
  SSL_CTX_set_session_cache_mode(context.get(), SSL_SESS_CACHE_OFF);
  // Asked for, not verified against a chain: the pin of its fingerprint is the check.
  SSL_CTX_set_verify(context.get(), SSL_VERIFY_PEER, [](int, X509_STORE_CTX*) { return 1; });
  return context;
}

}  // namespace

std::string CoordinatorCertificate::PathOf(const ProjectModel& model, const std::string& file) {
  const std::filesystem::path path(file);
  return (path.is_absolute() ? path : std::filesystem::path(model.projectFolder) / path)
      .lexically_normal()
      .string();
}

std::string CoordinatorCertificate::Configure(const ProjectModel& model,
                                              QSslCertificate& certificate,
                                              std::shared_ptr<SSL_CTX>& context) {
  const std::string settings = model.projectName + ".server";
  // Qt loads its TLS backend (OpenSSL) when it is first asked for.
  if (!QSslSocket::supportsSsl())
    return "TLS is on, and Qt finds no TLS library (its OpenSSL backend, libssl3)";
  if (model.tls.certificate.empty()) return settings + ": tls is on, and it names no certificate";
  if (model.tls.key.empty()) return settings + ": tls is on, and it names no key";
  const std::string certificatePath = PathOf(model, model.tls.certificate);
  const std::string keyPath = PathOf(model, model.tls.key);
  std::string error;
  const QByteArray certificatePem = FileBytes(certificatePath, error);
  if (!error.empty()) return error;
  const QSslCertificate coordinator = PemCertificate(certificatePem, certificatePath, error);
  if (!error.empty()) return error;
  if (std::string exposed = KeyExposed(keyPath); !exposed.empty()) return exposed;
  const QByteArray keyPem = FileBytes(keyPath, error);
  if (!error.empty()) return error;
  context = ServerContext(certificatePem, keyPem, certificatePath, keyPath, error);
  if (!error.empty()) return error;
  certificate = coordinator;
  return {};
}

std::string CoordinatorCertificate::FileFingerprint(const ProjectModel& model, std::string& error) {
  error.clear();
  if (model.tls.certificate.empty()) {
    error = "no certificate is named";
    return {};
  }
  const std::string path = PathOf(model, model.tls.certificate);
  const QByteArray pem = FileBytes(path, error);
  if (!error.empty()) return {};
  const QSslCertificate certificate = PemCertificate(pem, path, error);
  return error.empty() ? Fingerprint(certificate) : std::string();
}

std::string CoordinatorCertificate::Fingerprint(const QSslCertificate& certificate) {
  return certificate.digest(QCryptographicHash::Sha256).toHex(':').toUpper().toStdString();
}

std::string CoordinatorCertificate::CommonName(const QSslCertificate& certificate) {
  const QStringList names = certificate.subjectInfo(QSslCertificate::CommonName);
  return names.isEmpty() ? std::string() : names.front().toStdString();
}
