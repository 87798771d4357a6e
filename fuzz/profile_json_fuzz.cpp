// The JSON profile reader, then the validator and the JSON form.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/profile_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto p = ob::profile::ReadJson(std::string_view(reinterpret_cast<const char*>(data), size));
  if (p) ob::fuzz::CheckProfile(*p);
  return 0;
}
