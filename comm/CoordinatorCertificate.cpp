#include "CoordinatorCertificate.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <sys/stat.h>

#include <QFile>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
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

QSslKey ReadKey(const QByteArray& pem) {
  for (const QSsl::KeyAlgorithm algorithm : {QSsl::Ec, QSsl::Rsa, QSsl::Dsa}) {
    QSslKey key(pem, algorithm, QSsl::Pem, QSsl::PrivateKey);
    if (!key.isNull()) return key;
  }
  return {};
}

bool KeyFitsCertificate(const QByteArray& certificatePem, const QByteArray& keyPem) {
  const std::unique_ptr<BIO, decltype(&BIO_free)> certificateBio(
      BIO_new_mem_buf(certificatePem.constData(), static_cast<int>(certificatePem.size())),
      BIO_free);
  const std::unique_ptr<BIO, decltype(&BIO_free)> keyBio(
      BIO_new_mem_buf(keyPem.constData(), static_cast<int>(keyPem.size())), BIO_free);
  const std::unique_ptr<X509, decltype(&X509_free)> certificate(
      PEM_read_bio_X509(certificateBio.get(), nullptr, nullptr, nullptr), X509_free);
  const std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
      PEM_read_bio_PrivateKey(keyBio.get(), nullptr, nullptr, nullptr), EVP_PKEY_free);
  const bool fits = certificate && key && X509_check_private_key(certificate.get(), key.get()) == 1;
  // The TLS sockets read the same library's error queue.
  ERR_clear_error();
  return fits;
}

}  // namespace

std::string CoordinatorCertificate::PathOf(const ProjectModel& model, const std::string& file) {
  const std::filesystem::path path(file);
  return (path.is_absolute() ? path : std::filesystem::path(model.projectFolder) / path)
      .lexically_normal()
      .string();
}

std::string CoordinatorCertificate::Configure(const ProjectModel& model,
                                              QSslConfiguration& configuration) {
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
  const QSslCertificate certificate = PemCertificate(certificatePem, certificatePath, error);
  if (!error.empty()) return error;
  if (std::string exposed = KeyExposed(keyPath); !exposed.empty()) return exposed;
  const QByteArray keyPem = FileBytes(keyPath, error);
  if (!error.empty()) return error;
  const QSslKey key = ReadKey(keyPem);
  if (key.isNull()) return keyPath + ": not an unencrypted PEM private key";
  if (!KeyFitsCertificate(certificatePem, keyPem))
    return keyPath + ": this key is not the key of the certificate " + certificatePath;
  configuration = QSslConfiguration::defaultConfiguration();
  configuration.setProtocol(QSsl::TlsV1_2OrLater);
  configuration.setLocalCertificate(certificate);
  configuration.setPrivateKey(key);
  // Asked for, not verified against a chain: the pin of its fingerprint is the check.
  configuration.setPeerVerifyMode(QSslSocket::QueryPeer);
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
