// The gob encoding that the host's plugin service speaks (Go's net/rpc with
// its default codec), written here from the format's documentation because no
// gob library exists for C++. Values are held in a small dynamic tree.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ob::gob {

// Type ids every stream knows without a definition.
inline constexpr std::int64_t kBool = 1;
inline constexpr std::int64_t kInt = 2;
inline constexpr std::int64_t kUint = 3;
inline constexpr std::int64_t kFloat = 4;
inline constexpr std::int64_t kBytes = 5;
inline constexpr std::int64_t kString = 6;
inline constexpr std::int64_t kComplex = 7;
inline constexpr std::int64_t kInterface = 8;
// A peer may define ids from here on; lower ones are reserved.
inline constexpr std::int64_t kFirstUserId = 64;

// Limits that keep a hostile or broken peer from costing memory or time.
inline constexpr std::size_t kMaxMessage = 1 << 20;  // bytes in one message
inline constexpr std::size_t kMaxValues = 1 << 16;   // nodes in one decoded value
inline constexpr std::size_t kMaxTypes = 1024;       // definitions on one stream
inline constexpr int kMaxDepth = 64;                 // nesting of values and types

enum class Kind : std::uint8_t {
  Bool,
  Int,
  Uint,
  Float,
  Complex,
  Bytes,
  String,
  Interface,
  Struct,
  Slice,
  Array,
  Map,
  Opaque,  // a type that encodes itself: its bytes, uninterpreted
};

struct FieldDef {
  std::string name;
  std::int64_t type = 0;
};

// One type as the wire describes it.
struct TypeDef {
  Kind kind = Kind::Struct;
  std::string name;
  std::vector<FieldDef> fields;  // Struct
  std::int64_t elem = 0;         // Slice, Array, Map
  std::int64_t key = 0;          // Map
  std::int64_t len = 0;          // Array

  static TypeDef Struct(std::string name, std::vector<FieldDef> fields) {
    TypeDef t;
    t.name = std::move(name);
    t.fields = std::move(fields);
    return t;
  }
};

struct Value {
  Kind kind = Kind::Struct;
  std::string name;     // the field's name when this is a struct member
  bool flag = false;    // Bool
  std::int64_t i = 0;   // Int
  std::uint64_t u = 0;  // Uint
  double f = 0;         // Float; real part of Complex
  double imag = 0;      // Complex
  std::string text;     // String, Bytes, Opaque; the concrete type name of an Interface
  // Struct: the members sent (a zero member is not sent). Slice, Array: the
  // elements. Map: keys and elements alternating. Interface: unused.
  std::vector<Value> items;

  static Value Bool(bool b);
  static Value Int(std::int64_t v);
  static Value Uint(std::uint64_t v);
  static Value String(std::string s);
  static Value Struct(std::vector<Value> members);
  static Value List(Kind kind, std::vector<Value> elements);
  // Names a value as a struct member.
  Value Named(std::string field) &&;

  // The member named `field`, or nullptr when it was not sent.
  const Value* Member(std::string_view field) const;
};

// The definitions known on one stream: the predefined ones and those received
// or sent so far. A definition never moves once added: the decoder holds one
// while it reads a value, and that value may itself define further types (an
// interface value carries its own definitions), so a pointer from Find stays
// valid for the life of the table, as the entries of Go's own type map do.
class Types {
 public:
  [[nodiscard]] const TypeDef* Find(std::int64_t id) const;
  [[nodiscard]] std::expected<void, std::string> Add(std::int64_t id, TypeDef def);

 private:
  std::map<std::int64_t, TypeDef> user_;
};

// Writes values to a byte string, each preceded by the definitions of the
// types it needs that this stream has not carried yet.
class Encoder {
 public:
  // Registers a type under a fresh id, which it returns. Inner types must be
  // registered (or predefined) before a value that needs them is encoded.
  std::int64_t Define(TypeDef def);

  [[nodiscard]] std::expected<void, std::string> Encode(std::int64_t type, const Value& v,
                                                        std::string& out);

 private:
  [[nodiscard]] std::expected<void, std::string> SendDefinitions(std::int64_t type,
                                                                 std::string& out, int depth);

  Types types_;
  std::vector<std::int64_t> sent_;
  std::int64_t next_id_ = 65;
};

// Where a decoder's bytes come from.
class Source {
 public:
  virtual ~Source() = default;
  // Reads up to n bytes; 0 means the input has ended.
  [[nodiscard]] virtual std::expected<std::size_t, std::string> ReadSome(char* buf,
                                                                         std::size_t n) = 0;
};

class StringSource final : public Source {
 public:
  explicit StringSource(std::string_view bytes) : bytes_(bytes) {}
  [[nodiscard]] std::expected<std::size_t, std::string> ReadSome(char* buf, std::size_t n) override;

 private:
  std::string_view bytes_;
};

// Reads values from a stream, following the type definitions the peer sends.
class Decoder {
 public:
  explicit Decoder(Source& in) : in_(in) {}

  // The next value, after any type definitions that precede it. A failure
  // leaves the stream at an unknown place (inside a message, or with a
  // definition half recorded), so every later call gives the same failure.
  [[nodiscard]] std::expected<Value, std::string> Decode();

 private:
  // One length-prefixed message into message_; false when the input ended
  // cleanly before it.
  [[nodiscard]] std::expected<bool, std::string> ReadMessage();
  // The next byte, or kEnd at the end of input.
  static constexpr int kEnd = -1;
  [[nodiscard]] std::expected<int, std::string> ReadByte();
  [[nodiscard]] std::expected<Value, std::string> DecodeNext();

  Source& in_;
  std::optional<std::string> failed_;  // the first failure, repeated
  Types types_;
  std::string message_;
  // What the last read brought, held in place (no allocation per call).
  std::array<char, 4096> buffer_;
  std::size_t buffer_len_ = 0;
  std::size_t buffer_pos_ = 0;
};

// Low-level pieces, shared by the encoder and decoder and open to tests.
void AppendUint(std::string& out, std::uint64_t v);
void AppendInt(std::string& out, std::int64_t v);

}  // namespace ob::gob
