// Setting and removing variables of the process's environment, which getenv
// then sees.
#pragma once

namespace ob::platform {

// Sets (or replaces) `name`. On Windows an empty value removes the variable,
// which getenv reports as unset.
void SetEnv(const char* name, const char* value);

// Removes `name` from the environment, both the C library's view and (on
// Windows) the system's, which some libraries read instead.
void UnsetEnv(const char* name);

}  // namespace ob::platform
