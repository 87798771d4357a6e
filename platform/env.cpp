/*
 * Copies environment variables into one record of strings, and sets or removes single ones; an
 * unset variable and an empty one both read as an empty string.
 */
#include "platform/env.h"

#include <cstdlib>
#include <initializer_list>

#ifdef _WIN32
#include <windows.h>
#endif

namespace ob::platform {

namespace {

// The first of `names` that is set and not empty.
std::string FirstSet(std::initializer_list<const char*> names) {
  // The order of the names is their precedence: with https_proxy empty and HTTPS_PROXY set, the
  // second one's value is returned.
  for (const char* name : names) {
    if (std::string value = EnvValue(name); !value.empty()) return value;
  }
  return {};
}

}  // namespace

std::string EnvValue(const char* name) {
  const char* value = std::getenv(name);
  // getenv answers null for an unset variable, and a std::string must not be built from null.
  return value != nullptr ? value : "";
}

Environment ReadEnvironment() {
  Environment env;
  env.lang = EnvValue("LANG");
  env.api_version = EnvValue("OB_API_VERSION");
  env.admin_token = EnvValue("OB_ADMIN_TOKEN");
  env.service_name = EnvValue("OB_SERVICE_NAME");
  env.output = EnvValue("OB_OUTPUT");
  env.trace = EnvValue("CF_TRACE");
  env.ssl_cert_file = EnvValue("SSL_CERT_FILE");
  env.ssl_cert_dir = EnvValue("SSL_CERT_DIR");
  env.openssl_conf = EnvValue("OPENSSL_CONF");
  env.proxy = FirstSet({"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"});
  return env;
}

#ifdef _WIN32
void SetEnv(const char* name, const char* value) { (void)::_putenv_s(name, value); }
void UnsetEnv(const char* name) {
  (void)::_putenv_s(name, "");
  (void)::SetEnvironmentVariableA(name, nullptr);
}
#else
// The 1 lets setenv overwrite an existing value; with 0 the old one would stay.
void SetEnv(const char* name, const char* value) { (void)::setenv(name, value, 1); }
void UnsetEnv(const char* name) { (void)::unsetenv(name); }
#endif

}  // namespace ob::platform
