#include "platform/env.h"

#include <cstdlib>

#ifdef _WIN32
#include <windows.h>
#endif

namespace ob::platform {

#ifdef _WIN32
void SetEnv(const char* name, const char* value) { (void)::_putenv_s(name, value); }
void UnsetEnv(const char* name) {
  (void)::_putenv_s(name, "");
  (void)::SetEnvironmentVariableA(name, nullptr);
}
#else
void SetEnv(const char* name, const char* value) { (void)::setenv(name, value, 1); }
void UnsetEnv(const char* name) { (void)::unsetenv(name); }
#endif

}  // namespace ob::platform
