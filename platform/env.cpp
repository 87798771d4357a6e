#include "platform/env.h"

#include <cstdlib>

namespace ob::platform {

#ifdef _WIN32
void SetEnv(const char* name, const char* value) { (void)::_putenv_s(name, value); }
#else
void SetEnv(const char* name, const char* value) { (void)::setenv(name, value, 1); }
#endif

}  // namespace ob::platform
