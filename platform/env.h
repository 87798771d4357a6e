// Setting a variable of the process's environment, which getenv then sees.
#pragma once

namespace ob::platform {

// Sets (or replaces) `name`. On Windows an empty value removes the variable,
// which getenv reports as unset.
void SetEnv(const char* name, const char* value);

}  // namespace ob::platform
