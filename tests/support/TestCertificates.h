#pragma once

#include <QProcess>
#include <QStringList>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "TempFolder.h"

// Certificates made for one test with the openssl command line, in a folder of their own:
// NAME.crt and NAME.key (readable by their owner only), self-signed, or signed by a CA made
// here for the coordinator's address 127.0.0.1.
class TestCertificates {
 public:
  // A self-signed certificate and its key.
  void SelfSigned(const std::string& name) {
    Openssl({"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
             "-days", "2", "-subj", QString::fromStdString("/CN=" + name), "-keyout", Key(name),
             "-out", Certificate(name)});
    OwnerOnly(name);
  }
  // A certificate for 127.0.0.1 signed by the self-signed CA `ca`.
  void SignedFor127001(const std::string& name, const std::string& ca) {
    const std::string request = folder_ / (name + ".csr");
    const std::string extensions = folder_ / "address.cnf";
    WriteBytes(extensions, "subjectAltName=IP:127.0.0.1\n");
    Openssl({"req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-subj",
             QString::fromStdString("/CN=" + name), "-keyout", Key(name), "-out",
             QString::fromStdString(request)});
    OwnerOnly(name);
    Openssl({"x509", "-req", "-in", QString::fromStdString(request), "-CA", Certificate(ca),
             "-CAkey", Key(ca), "-CAcreateserial", "-days", "2", "-extfile",
             QString::fromStdString(extensions), "-out", Certificate(name)});
  }
  // The SHA-256 fingerprint as openssl prints it, colon form.
  std::string Fingerprint(const std::string& name) const {
    const std::string out =
        Openssl({"x509", "-in", Certificate(name), "-noout", "-fingerprint", "-sha256"});
    return out.substr(out.find('=') + 1, 95);
  }
  // A controller's options (subsim, ofbridge) for a TLS link presenting the certificate `own`
  // and pinning the coordinator's, "coordinator".
  QStringList ControllerOptions(const std::string& own) const {
    return {"--tls",  "--server-fingerprint", QString::fromStdString(Fingerprint("coordinator")),
            "--cert", Certificate(own),       "--key",
            Key(own)};
  }
  // The lines of NAME.server that put TLS on with the coordinator's certificate and key and
  // accept the certificates `accepted`.
  std::string ServerLines(const std::vector<std::string>& accepted) const {
    std::string fingerprints;
    for (const std::string& name : accepted)
      fingerprints += (fingerprints.empty() ? "" : ", ") + Fingerprint(name);
    return "tls = on\ncertificate = " + Certificate("coordinator").toStdString() +
           "\nkey = " + Key("coordinator").toStdString() + "\naccept = " + fingerprints + "\n";
  }
  QString Certificate(const std::string& name) const { return Path(name + ".crt"); }
  QString Key(const std::string& name) const { return Path(name + ".key"); }
  QString Path(const std::string& file) const { return QString::fromStdString(folder_ / file); }

 private:
  // However the umask is set.
  void OwnerOnly(const std::string& name) const {
    std::filesystem::permissions(Key(name).toStdString(), std::filesystem::perms::owner_read |
                                                              std::filesystem::perms::owner_write);
  }
  std::string Openssl(const QStringList& arguments) const {
    QProcess openssl;
    openssl.start("openssl", arguments);
    if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0)
      throw std::runtime_error("openssl " + arguments.join(' ').toStdString() + ": " +
                               openssl.readAllStandardError().toStdString());
    return openssl.readAllStandardOutput().toStdString();
  }

  TempFolder folder_;
};
