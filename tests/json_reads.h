// What the tests and fuzz targets read and build of a JsonObj beyond what
// the plugin itself does (it writes small request bodies and reads answers
// through the streamed readers): a text loaded into an object, reads and
// appends by path, the indented text, an object's members.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

#include "util/jsons/jsons.h"

namespace ob::jsons {

// Adds the members of a JSON object text (an empty text or "null" adds
// nothing). Returns the error text, or empty on success; on error nothing
// changes.
[[nodiscard]] inline std::string LoadText(JsonObj& obj, std::string_view text) { return Load(obj, text); }

// A new object into which every text was loaded in turn; errors are dropped.
inline JsonObj NewJsonObj(std::initializer_list<std::string_view> texts = {}) {
  JsonObj obj = JsonObj::Empty();
  for (std::string_view t : texts) (void)LoadText(obj, t);
  return obj;
}

// Compact JSON of any value (as JsonObj::Dump writes it); empty on failure.
inline std::string DumpValue(const Value& v) { return Dump(v); }

// Two-space indentation; empty if it cannot be written.
inline std::string IndentedText(const JsonObj& obj) { return DumpIndent(Value(obj)); }

inline bool IsNullObject(const JsonObj& obj) { return Value(obj).IsNull(); }

// The members, empty for a null object.
inline const Members& MembersOf(const JsonObj& obj) {
  static const Members kNone;
  const Members* members = Value(obj).MembersPtr();
  return members ? *members : kNone;
}

// The value at `path`, null when nothing is found (or the object is null).
inline Value GetAt(const JsonObj& obj, std::string_view path) { return Get(Value(obj), path).first; }
inline bool HasAt(const JsonObj& obj, std::string_view path) { return !IsNullObject(obj) && Get(Value(obj), path).second; }

// Appends to the list at `path`, or stores there; null and the success flag.
inline std::pair<Value, bool> PutAt(JsonObj& obj, std::string_view path, Value v) {
  if (IsNullObject(obj)) return {Value(), false};
  return Put(Value(obj), path, std::move(v));
}

// Typed reads by path: the empty value when nothing is found or the kind
// differs.
inline std::string StringAt(const JsonObj& obj, std::string_view path) { return GetString(Value(obj), path).first; }
inline bool BoolAt(const JsonObj& obj, std::string_view path) { return GetBool(Value(obj), path).first; }
inline double NumberAt(const JsonObj& obj, std::string_view path) { return GetNumber(Value(obj), path).first; }
inline JsonObj ObjectAt(const JsonObj& obj, std::string_view path) { return GetMap(Value(obj), path).first; }
inline List ListAt(const JsonObj& obj, std::string_view path) { return GetSlice(Value(obj), path).first; }

}  // namespace ob::jsons
