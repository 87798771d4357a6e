// Internals of the gob codec shared by its encoder and decoder: the
// predefined types that describe type definitions, a cursor over one message,
// and value encoding and decoding against a type.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "shell/host/gob.h"

namespace ob::gob::wire {

// Type definitions travel as values of these predefined struct types.
inline constexpr std::int64_t kWireType = 16;
inline constexpr std::int64_t kArrayType = 17;
inline constexpr std::int64_t kCommonType = 18;
inline constexpr std::int64_t kSliceType = 19;
inline constexpr std::int64_t kStructType = 20;
inline constexpr std::int64_t kFieldType = 21;
inline constexpr std::int64_t kFieldTypes = 22;  // slice of kFieldType
inline constexpr std::int64_t kMapType = 23;
// Never sent, so its id only has to be free among the predefined ones.
inline constexpr std::int64_t kGobEncoderType = 24;

const TypeDef* Predefined(std::int64_t id);

// The wireType value that defines `def` under `id`, and back.
Value ToWire(std::int64_t id, const TypeDef& def);
[[nodiscard]] std::expected<TypeDef, std::string> FromWire(const Value& wire);

// A cursor over one message's bytes; every read is checked against the end.
class Reader {
 public:
  explicit Reader(std::string_view bytes) : rest_(bytes) {}
  [[nodiscard]] std::expected<std::uint64_t, std::string> Uint();
  [[nodiscard]] std::expected<std::int64_t, std::string> Int();
  [[nodiscard]] std::expected<std::int64_t, std::string> TypeId();  // signed, in range
  // A count followed by that many bytes.
  [[nodiscard]] std::expected<std::string_view, std::string> Bytes();
  // A count of items that take at least `min_size` bytes each, checked against
  // what is left so that a forged count cannot make the reader allocate.
  [[nodiscard]] std::expected<std::size_t, std::string> Count(std::size_t min_size);
  [[nodiscard]] std::expected<void, std::string> Skip(std::uint64_t n);
  std::size_t left() const { return rest_.size(); }

 private:
  std::string_view rest_;
};

// A whole top-level value of type `type` (a struct, or a singleton).
// Definitions met inside interface values are added to `types`.
[[nodiscard]] std::expected<Value, std::string> DecodeValue(Types& types, std::int64_t type,
                                                            Reader& in);
[[nodiscard]] std::expected<void, std::string> EncodeValue(const Types& types, std::int64_t type,
                                                           const Value& v, std::string& out);

}  // namespace ob::gob::wire
