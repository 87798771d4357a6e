// Bytes held in memory as the gob decoder's input, for the tests and the
// fuzz targets (the plugin reads the host's connection).
#pragma once

#include <algorithm>
#include <cstring>
#include <string_view>

#include "shell/host/gob.h"

namespace ob::gob {

class StringSource final : public Source {
 public:
  explicit StringSource(std::string_view bytes) : bytes_(bytes) {}
  [[nodiscard]] std::expected<std::size_t, std::string> ReadSome(char* buf, std::size_t n) override {
    const std::size_t k = std::min(n, bytes_.size());
    std::memcpy(buf, bytes_.data(), k);
    bytes_.remove_prefix(k);
    return k;
  }

 private:
  std::string_view bytes_;
};

}  // namespace ob::gob
