// Reading the environment.
#pragma once

#include <cstdlib>
#include <string>

namespace ob {

// The value of the variable `name`; "" when it is unset.
inline std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

}  // namespace ob
