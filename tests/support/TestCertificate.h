#pragma once

#include <sys/stat.h>

#include <QProcess>
#include <QStringList>
#include <filesystem>
#include <stdexcept>
#include <string>

// A self-signed key pair made with the openssl command line as a lab makes one, NAME.crt and
// NAME.key (mode 600) in `folder`, and the fingerprint openssl prints for the certificate.
struct TestCertificate {
  TestCertificate(const std::filesystem::path& folder, const std::string& name)
      : certificate((folder / (name + ".crt")).string()), key((folder / (name + ".key")).string()) {
    Openssl({"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
             "-days", "2", "-subj", QString::fromStdString("/CN=" + name), "-keyout",
             QString::fromStdString(key), "-out", QString::fromStdString(certificate)});
    ::chmod(key.c_str(), 0600);
    // "sha256 Fingerprint=AB:CD:...\n"
    const std::string printed = Openssl(
        {"x509", "-in", QString::fromStdString(certificate), "-noout", "-fingerprint", "-sha256"});
    fingerprint = printed.substr(printed.find('=') + 1);
    fingerprint.erase(fingerprint.find_last_not_of("\r\n") + 1);
  }

  std::string certificate;
  std::string key;
  std::string fingerprint;

 private:
  static std::string Openssl(const QStringList& arguments) {
    QProcess openssl;
    openssl.start("openssl", arguments);
    if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0)
      throw std::runtime_error("openssl " + arguments.join(' ').toStdString() +
                               " failed: " + openssl.readAllStandardError().toStdString());
    return openssl.readAllStandardOutput().toStdString();
  }
};
