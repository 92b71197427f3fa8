#pragma once

#include <optional>
#include <string>

#include "OptionValues.h"
#include "TlsSettings.h"

// The TLS options of the controllers, the same in subsim and ofbridge: --tls, the coordinator's
// --server-fingerprint or --ca, and the controller's own --cert and --key.
OptionNames WithTlsOptions(OptionNames names);

// None without --tls. Throws std::invalid_argument "NAME: why" for a combination that cannot
// make a TLS link; the files themselves are read when connecting.
std::optional<quelvra::TlsSettings> ReadTlsOptions(const OptionValues& given);

// Why the coordinator closed the connection before it gave a number. Over TLS most likely it
// does not accept the controller's certificate, which is named so the lab can send it the
// fingerprint; over plain TCP it may take TLS controllers only, or not this address.
std::string NotNumberedReason(const std::optional<quelvra::TlsSettings>& settings,
                              const std::string& host, int port);

// The options' lines of --help.
extern const char* const kTlsUsage;
