// The process's environment: read once at start-up into one record, and the
// few variables the plugin sets for itself or removes.
#pragma once

#include <string>

namespace ob::platform {

// Every variable the plugin reads, as found at start-up ("" when unset).
// Everything below the shell takes these values, never the names.
struct Environment {
  std::string lang;            // LANG: the locale of messages
  std::string api_version;     // OB_API_VERSION: "v3" (the default) or another command set
  std::string admin_token;     // OB_ADMIN_TOKEN: opens the administrator commands
  std::string service_name;    // OB_SERVICE_NAME: the upstream service of those commands
  std::string output;          // OB_OUTPUT: "", "table" or "json"
  std::string trace;           // CF_TRACE: "true", "false", or a file to append the trace to
  std::string ssl_cert_file;   // SSL_CERT_FILE: a bundle of further trusted roots
  std::string ssl_cert_dir;    // SSL_CERT_DIR: further hashed certificate folders
  std::string openssl_conf;    // OPENSSL_CONF: the TLS library's configuration file
  // The proxy libcurl takes for an https address (https_proxy, else
  // HTTPS_PROXY, else all_proxy, else ALL_PROXY; the first that is not
  // empty). libcurl reads it, and NO_PROXY, itself; this copy only hides a
  // proxy's password from failures and the trace.
  std::string proxy;
};

[[nodiscard]] Environment ReadEnvironment();

// The value of one variable ("" when unset): what ReadEnvironment is made of,
// and how tests see what the plugin set for itself.
[[nodiscard]] std::string EnvValue(const char* name);

// Sets (or replaces) `name`. On Windows an empty value removes the variable,
// which the environment then reports as unset.
void SetEnv(const char* name, const char* value);

// Removes `name` from the environment, both the C library's view and (on
// Windows) the system's, which some libraries read instead.
void UnsetEnv(const char* name);

}  // namespace ob::platform
