// The library's own implementations of its replaceable operations.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "util/jsons/jsons.h"

namespace ob::jsons::impl {

std::string Dump(const Value& v);
std::string DumpIndent(const Value& v);
std::string Load(JsonObj& into, std::string_view text);
std::pair<Value, bool> Get(const Value& doc, std::string_view path);
std::pair<Value, bool> Set(const Value& doc, std::string_view path, Value v);
std::pair<Value, bool> Put(const Value& doc, std::string_view path, Value v);

}  // namespace ob::jsons::impl
