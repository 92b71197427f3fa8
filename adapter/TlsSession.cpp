/*
 * Runs the client side of TLS over a socket that TcpStream owns. The constructor checks the
 * settings and loads certificate and key, Attach binds the session to a connected descriptor, and
 * Handshake is called again until it returns Wait::None; Read and Write come after that. None of
 * them waits: when the socket is not ready, they name the event to wait for and the caller polls.
 * The coordinator is checked either by its pinned fingerprint or by a CA file, and
 * settings_.caFile being empty selects the pin throughout.
 */
#include "TlsSession.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <openssl/err.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "Fingerprint.h"
#include "TcpStream.h"

namespace quelvra {

namespace {

// The reason OpenSSL gives for the last failure on this thread.
std::string OpenSslReason() {
  // The newest entry is read and the queue then emptied, so that an old failure is not reported as
  // the reason for a later one.
  const unsigned long code = ERR_peek_last_error();
  ERR_clear_error();
  if (code == 0) return "no reason given";
  // There is no reason text for some codes; the generic form with its numbers is used for those.
  if (const char* reason = ERR_reason_error_string(code)) return reason;
  char text[256];
  ERR_error_string_n(code, text, sizeof text);
  return text;
}

// OpenSSL's own reason for a file it cannot open says little.
void RequireReadable(const std::string& what, const std::string& path) {
  if (std::FILE* file = std::fopen(path.c_str(), "r"))
    std::fclose(file);
  else
    throw LinkError("cannot read the " + what + " " + path + ": " + std::strerror(errno));
}

// A key others may read is as good as published; the operator is told how to mend it.
void RequireOwnerOnly(const std::string& key) {
  struct stat status {};
  ::stat(key.c_str(), &status);
  // Mode 0640 has the group's read bit and is refused; 0600 has neither bit and passes.
  if ((status.st_mode & (S_IRGRP | S_IROTH)) != 0) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(status.st_mode & 07777));
    throw LinkError("the key " + key + " may be read by group or others (mode " + mode +
                    "): chmod 600 " + key);
  }
}

// The coordinator's certificate as the chain verification meets it, for naming it when the
// verification refuses it. The session's app data is where it goes.
int NotePresented(int verified, X509_STORE_CTX* store) {
  SSL* ssl =
      static_cast<SSL*>(X509_STORE_CTX_get_ex_data(store, SSL_get_ex_data_X509_STORE_CTX_idx()));
  // This is the peer's own certificate even when the verification stops at another one in the
  // chain, so the message names what the coordinator presented.
  if (X509* certificate = X509_STORE_CTX_get0_cert(store))
    *static_cast<std::string*>(SSL_get_app_data(ssl)) = FingerprintOf(certificate);
  // Passed on unchanged: the callback only takes a note and does not alter the verdict.
  return verified;
}

// OpenSSL's socket BIO writes with write(), whose SIGPIPE would end a program whose coordinator
// went away; the library must not change the program's signals, so it sends with MSG_NOSIGNAL.
int Descriptor(BIO* bio) {
  return static_cast<int>(reinterpret_cast<std::intptr_t>(BIO_get_data(bio)));
}

int SocketWrite(BIO* bio, const char* data, int length) {
  BIO_clear_retry_flags(bio);
  const ssize_t sent = ::send(Descriptor(bio), data, static_cast<size_t>(length), MSG_NOSIGNAL);
  // The retry flag is what makes SSL_get_error answer WANT_WRITE; without it a full send buffer
  // would look like a broken link.
  if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
    BIO_set_retry_write(bio);
  return static_cast<int>(sent);
}

int SocketRead(BIO* bio, char* data, int length) {
  BIO_clear_retry_flags(bio);
  const ssize_t read = ::recv(Descriptor(bio), data, static_cast<size_t>(length), 0);
  // A result of 0, the peer's close, gets no retry flag and so ends the session instead of being
  // waited for.
  if (read < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
    BIO_set_retry_read(bio);
  return static_cast<int>(read);
}

// OpenSSL flushes the BIO during the handshake and takes 0 as a failure. Nothing is buffered here,
// so a flush has succeeded at once.
long SocketControl(BIO*, int command, long, void*) { return command == BIO_CTRL_FLUSH ? 1 : 0; }

int SocketCreate(BIO* bio) {
  // OpenSSL refuses to read or write through a BIO that is not marked as initialised.
  BIO_set_init(bio, 1);
  return 1;
}

BIO_METHOD* SocketMethod() {
  // Made once, on first use, and kept for the life of the program, since the BIOs created from it
  // refer to it. It has no destroy function, so freeing a BIO leaves the descriptor open for
  // TcpStream to close.
  static BIO_METHOD* const method = [] {
    BIO_METHOD* made = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "quelvra socket");
    BIO_meth_set_write(made, SocketWrite);
    BIO_meth_set_read(made, SocketRead);
    BIO_meth_set_ctrl(made, SocketControl);
    BIO_meth_set_create(made, SocketCreate);
    return made;
  }();
  return method;
}

}  // namespace

TlsSession::TlsSession(const TlsSettings& settings) : settings_(settings) {
  // The two sides are equal when both settings are given or both are missing, so exactly one
  // passes.
  if (settings.serverFingerprint.empty() == settings.caFile.empty())
    throw LinkError(
        "TLS needs the coordinator's certificate fingerprint or a CA file, one of them");
  if (!settings.serverFingerprint.empty()) {
    const std::optional<std::string> pin = CanonicalFingerprint(settings.serverFingerprint);
    if (!pin)
      throw LinkError("'" + settings.serverFingerprint +
                      "' is not a SHA-256 fingerprint (32 hex pairs, colons optional)");
    // Kept in canonical form because CheckPin compares strings: a pin typed in lower case or
    // without colons would otherwise match nothing.
    settings_.serverFingerprint = *pin;
  }
  RequireReadable("certificate", settings.certificateFile);
  RequireReadable("key", settings.keyFile);
  if (!settings.caFile.empty()) RequireReadable("CA certificates", settings.caFile);
  RequireOwnerOnly(settings.keyFile);
  context_.reset(SSL_CTX_new(TLS_client_method()));
  if (!context_) throw LinkError("TLS: " + OpenSslReason());
  SSL_CTX* context = context_.get();
  SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
  // An encrypted key would ask for its pass phrase on the terminal; it is refused instead.
  SSL_CTX_set_default_passwd_cb(context, [](char*, int, int, void*) { return 0; });
  if (SSL_CTX_use_certificate_chain_file(context, settings.certificateFile.c_str()) != 1)
    throw LinkError("cannot use the certificate " + settings.certificateFile + ": " +
                    OpenSslReason());
  const std::string notItsKey =
      "the key " + settings.keyFile + " is not that of the certificate " + settings.certificateFile;
  // The certificate has to be loaded before the key: OpenSSL compares the key with it here, which
  // is where a mismatch shows up and gets its own message.
  if (SSL_CTX_use_PrivateKey_file(context, settings.keyFile.c_str(), SSL_FILETYPE_PEM) != 1) {
    if (ERR_GET_REASON(ERR_peek_last_error()) == X509_R_KEY_VALUES_MISMATCH) {
      ERR_clear_error();
      throw LinkError(notItsKey);
    }
    throw LinkError("cannot use the key " + settings.keyFile +
                    " (an unencrypted PEM key is needed): " + OpenSslReason());
  }
  if (SSL_CTX_check_private_key(context) != 1) throw LinkError(notItsKey);
  if (settings.caFile.empty()) {
    // The pin is the check: the chain and the name do not matter.
    SSL_CTX_set_verify(context, SSL_VERIFY_NONE, NotePresented);
  } else {
    if (SSL_CTX_load_verify_locations(context, settings.caFile.c_str(), nullptr) != 1)
      throw LinkError("cannot use the CA certificates " + settings.caFile + ": " + OpenSslReason());
    SSL_CTX_set_verify(context, SSL_VERIFY_PEER, NotePresented);
  }
}

TlsSession::~TlsSession() {
  // close_notify, so the coordinator sees an orderly close; not after a failure.
  if (established_) SSL_shutdown(ssl_.get());
}

void TlsSession::Attach(int descriptor, const std::string& host, const std::string& where) {
  where_ = where;
  ssl_.reset(SSL_new(context_.get()));
  if (!ssl_) throw LinkError("TLS: " + OpenSslReason());
  SSL* ssl = ssl_.get();
  // OpenSSL keeps this pointer for NotePresented, so the session must not change its address after
  // Attach. TcpStream holds it by unique_ptr, and moving the stream leaves it in place.
  SSL_set_app_data(ssl, &presented_);
  ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) | O_NONBLOCK);
  BIO* bio = BIO_new(SocketMethod());
  // The descriptor itself is stored in the pointer, not its address; Descriptor() turns it back.
  BIO_set_data(bio, reinterpret_cast<void*>(static_cast<std::intptr_t>(descriptor)));
  // One BIO serves both directions, and the SSL object now owns it and frees it.
  SSL_set_bio(ssl, bio, bio);
  // A record in one receive, not its header and its body in two.
  SSL_set_read_ahead(ssl, 1);
  in_addr address{};
  const bool numeric = ::inet_pton(AF_INET, host.c_str(), &address) == 1;
  // The server name extension carries host names only, so a numeric address is not sent.
  if (!numeric) SSL_set_tlsext_host_name(ssl, host.c_str());
  if (settings_.caFile.empty()) return;
  // An address is compared with the certificate's IP entries and a name with its host names, so
  // each needs its own call. Without one of them, any certificate the CA has signed would pass,
  // whatever its host.
  if (numeric)
    X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), host.c_str());
  else
    SSL_set1_host(ssl, host.c_str());
}

TlsSession::Wait TlsSession::Handshake() {
  // SSL_get_error also looks at this thread's error queue, so an entry left by an earlier call
  // could make a mere wait look like a failure. Read and Write empty it for the same reason.
  ERR_clear_error();
  const int result = SSL_connect(ssl_.get());
  if (result == 1) {
    // Set before the pin is checked, so a coordinator refused by CheckPin still gets a
    // close_notify from the destructor.
    established_ = true;
    // The handshake itself refuses nobody in pin mode, so this check has to pass before the caller
    // learns that it may send.
    if (settings_.caFile.empty()) CheckPin();
    return Wait::None;
  }
  switch (SSL_get_error(ssl_.get(), result)) {
    case SSL_ERROR_WANT_READ:
      return Wait::Readable;
    case SSL_ERROR_WANT_WRITE:
      return Wait::Writable;
    case SSL_ERROR_SSL: {
      const long verified = SSL_get_verify_result(ssl_.get());
      // Looked at only with a CA file: in pin mode the chain may well fail to verify, and that
      // would hide the real reason.
      if (!settings_.caFile.empty() && verified != X509_V_OK)
        Refuse("the coordinator at " + where_ + " presented the certificate " + presented_ +
               ", which the CA certificates of " + settings_.caFile +
               " do not verify: " + X509_verify_cert_error_string(verified));
      if (ERR_GET_REASON(ERR_peek_last_error()) == SSL_R_WRONG_VERSION_NUMBER)
        Refuse("the coordinator at " + where_ +
               " answered the TLS handshake with bytes that are not TLS: it does not use TLS");
      Refuse("the TLS handshake with the coordinator at " + where_ + " failed: " + OpenSslReason());
    }
    default:
      Refuse("the coordinator at " + where_ +
             " closed the connection during the TLS handshake; it may not use TLS");
  }
}

void TlsSession::CheckPin() const {
  X509* certificate = SSL_get0_peer_certificate(ssl_.get());
  // "none" cannot equal a pin, so a missing certificate is refused like a wrong one.
  const std::string presented = certificate ? FingerprintOf(certificate) : "none";
  if (presented != settings_.serverFingerprint)
    Refuse("the coordinator at " + where_ + " presented the certificate " + presented +
           ", not the pinned " + settings_.serverFingerprint);
}

void TlsSession::Refuse(const std::string& why) const {
  ERR_clear_error();
  // The text in why was complete before the queue was emptied, so it keeps OpenSSL's reason.
  throw LinkError(why);
}

long TlsSession::Read(std::string& into, Wait& wait) {
  char chunk[65536];
  size_t read = 0;
  ERR_clear_error();
  const int result = SSL_read_ex(ssl_.get(), chunk, sizeof chunk, &read);
  if (result == 1) {
    into.append(chunk, read);
    return static_cast<long>(read);
  }
  const int error = SSL_get_error(ssl_.get(), result);
  if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) {
    wait = error == SSL_ERROR_WANT_READ ? Wait::Readable : Wait::Writable;
    // Zero means try again after the event in wait. The caller must not take it for a close, which
    // is -1.
    return 0;
  }
  // Only an orderly close is answered with one.
  established_ = error == SSL_ERROR_ZERO_RETURN;
  ERR_clear_error();
  return -1;
}

long TlsSession::Write(std::string_view bytes, Wait& wait) {
  size_t written = 0;
  ERR_clear_error();
  const int result = SSL_write_ex(ssl_.get(), bytes.data(), bytes.size(), &written);
  // Partial writes are not switched on, so success means that all of bytes was taken.
  if (result == 1) return static_cast<long>(written);
  const int error = SSL_get_error(ssl_.get(), result);
  if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) {
    wait = error == SSL_ERROR_WANT_READ ? Wait::Readable : Wait::Writable;
    return 0;
  }
  // OpenSSL forbids SSL_shutdown after a fatal error, and this flag keeps the destructor from
  // calling it.
  established_ = false;
  ERR_clear_error();
  return -1;
}

// SSL_has_pending also counts bytes taken from the socket but not yet decrypted, which reading
// ahead makes common. It may be true for half a record; Read then returns 0 and ReadSome goes on
// to poll.
bool TlsSession::Pending() const { return SSL_has_pending(ssl_.get()) == 1; }

}  // namespace quelvra
