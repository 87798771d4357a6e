// Undoing the content coding of a response body (gzip, deflate) as it
// arrives, so that a stream that ends before its end marker is noticed.
#pragma once

#include <expected>
#include <memory>
#include <string>
#include <string_view>

namespace ob {

// The codings offered in "Accept-Encoding" when the client undoes them.
inline constexpr const char* kAcceptedCodings = "deflate, gzip";

class Decoder {
 public:
  // A decoder for the "Content-Encoding" value; nullptr for none or
  // "identity". An unknown coding is an error naming it.
  [[nodiscard]] static std::expected<std::unique_ptr<Decoder>, std::string> For(
      std::string_view content_encoding);

  virtual ~Decoder() = default;
  // Decodes from the front of `in` (consuming what was used) and appends at
  // most `limit` bytes to `out`. The error is the cause.
  [[nodiscard]] virtual std::expected<void, std::string> Decode(std::string& in, std::string& out,
                                                                size_t limit) = 0;
  // Called when no input remains: an error unless the coded stream ended.
  [[nodiscard]] virtual std::expected<void, std::string> Finish() const = 0;
};

}  // namespace ob
