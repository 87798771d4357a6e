// libcurl's one-time initialisation, made before the first request.
#pragma once

#include <curl/curl.h>

#include <expected>
#include <string>

namespace ob {

// Initialises libcurl, once per process, when the first request is made.
// The error says why it could not be. `read_tls_configuration`: whether the
// TLS library may read its configuration file (platform::ChooseTlsConfiguration),
// as the first call gives it.
[[nodiscard]] std::expected<void, std::string> InitCurl(bool read_tls_configuration);

}  // namespace ob
