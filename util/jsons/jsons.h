// jsons: JSON document values and JsonObj, an object held by reference,
// path reading and writing, the exact compact writer (Dump) and the indented
// one (DumpIndent).
#pragma once

#include <cstddef>
#include <concepts>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace ob::jsons {

class Value;
class JsonObj;
using List = std::vector<Value>;
using Members = std::map<std::string, Value>;  // byte order of keys

// Deepest nesting of lists and objects that is read or written; deeper
// documents are refused rather than risking the stack or quadratic output.
inline constexpr std::size_t kMaxDepth = 10000;

// A document value: null, boolean, number (floating-point, or a whole number
// put in by the program), text, list, or object. Lists and objects are held
// by reference: copies of a Value holding one refer to the same elements or
// members. Scalars are copied.
class Value {
 public:
  Value() = default;  // null
  Value(std::nullptr_t) {}
  Value(bool b) : v_(b) {}
  Value(double d) : v_(d) {}
  Value(std::int64_t i) : v_(i) {}
  Value(int i) : v_(static_cast<std::int64_t>(i)) {}
  // Other integer types (sizes, counts) as whole numbers; an unsigned value
  // beyond the 64-bit signed range becomes a floating-point number.
  template <std::integral I>
    requires(!std::same_as<I, bool> && !std::same_as<I, char>)
  Value(I i) {
    if constexpr (std::is_unsigned_v<I>) {
      if (i > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        v_ = static_cast<double>(i);
        return;
      }
    }
    v_ = static_cast<std::int64_t>(i);
  }
  Value(std::string s) : v_(std::move(s)) {}
  Value(std::string_view s) : v_(std::string(s)) {}
  Value(const char* s) : v_(std::string(s)) {}
  Value(List l) : v_(std::make_shared<List>(std::move(l))) {}
  Value(const JsonObj& o);  // a null JsonObj gives a null value

  Value(const Value&) = default;
  Value(Value&& o) noexcept : v_(std::exchange(o.v_, {})) {}
  Value& operator=(const Value& o);
  Value& operator=(Value&& o) noexcept;
  // Releases nested lists and objects without recursion, so that documents
  // of any depth can be dropped.
  ~Value();

  bool IsNull() const { return std::holds_alternative<std::monostate>(v_); }
  bool IsBool() const { return std::holds_alternative<bool>(v_); }
  bool IsFloat() const { return std::holds_alternative<double>(v_); }
  bool IsWhole() const { return std::holds_alternative<std::int64_t>(v_); }
  bool IsNumber() const { return IsFloat() || IsWhole(); }
  bool IsString() const { return std::holds_alternative<std::string>(v_); }
  bool IsList() const { return std::holds_alternative<std::shared_ptr<List>>(v_); }
  bool IsObject() const { return std::holds_alternative<std::shared_ptr<Members>>(v_); }

  bool AsBool() const;            // false unless a boolean
  double AsNumber() const;        // 0 unless a number (a whole number converted)
  std::int64_t AsWhole() const;   // 0 unless a whole number
  const std::string& AsString() const;  // empty unless a text
  // The text moved out, leaving an empty text; empty unless a text. For a
  // reader done with the value, so that a long text is not copied.
  std::string TakeString();
  const List& AsList() const;     // empty unless a list
  JsonObj AsObject() const;       // null JsonObj unless an object

  // The shared list or members themselves; null unless of that kind.
  List* ListPtr() const;
  Members* MembersPtr() const;

 private:
  friend class JsonObj;
  std::variant<std::monostate, bool, double, std::int64_t, std::string,
               std::shared_ptr<List>, std::shared_ptr<Members>>
      v_;
};

// A JSON object used by reference; may be null (no object at all). The
// plugin builds its small request bodies with it; its answers are read by
// the streamed readers (stream.h), and values by the path reads below.
class JsonObj {
 public:
  JsonObj() = default;  // null
  static JsonObj Empty();  // a new object without members

  std::string Dump() const;  // compact; empty text if it cannot be written
  // Stores at a path; returns the replaced value and the success flag.
  std::pair<Value, bool> Set(std::string_view path, Value v);

 private:
  friend class Value;
  explicit JsonObj(std::shared_ptr<Members> m) : members_(std::move(m)) {}
  std::shared_ptr<Members> members_;
};

// Typed reads from any value by path; the flag is false when nothing is
// found or the kind differs.
std::pair<std::string, bool> GetString(const Value& v, std::string_view path);
std::pair<bool, bool> GetBool(const Value& v, std::string_view path);
std::pair<double, bool> GetNumber(const Value& v, std::string_view path);
std::pair<List, bool> GetSlice(const Value& v, std::string_view path);
std::pair<JsonObj, bool> GetMap(const Value& v, std::string_view path);

// The library's replaceable operations. JsonObj's methods call through these
// variables; each starts as this library's own implementation.
//   Dump, DumpIndent: the compact and the indented writer (empty on failure).
//   Load: adds the members of a JSON text to an object; returns the error text.
//   Get: the value at a path and whether something was found.
//   Set: stores at a path; returns the replaced value and the success flag.
//   Put: appends to the list at a path, or stores; returns null and the flag.
extern std::string (*Dump)(const Value& v);
extern std::string (*DumpIndent)(const Value& v);
extern std::string (*Load)(JsonObj& into, std::string_view text);
extern std::pair<Value, bool> (*Get)(const Value& doc, std::string_view path);
extern std::pair<Value, bool> (*Set)(const Value& doc, std::string_view path, Value v);
extern std::pair<Value, bool> (*Put)(const Value& doc, std::string_view path, Value v);

}  // namespace ob::jsons
