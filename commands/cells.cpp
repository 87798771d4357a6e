// Cell texts of the event and session tables.
#include "commands/cells.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "util/numbers.h"

namespace ob {

namespace {
// The converted value, clamped: a plain conversion of an out-of-range or
// non-finite double is undefined.
std::int64_t Truncate(double d) {
  // 2^63 is exact as a double while the largest int64 is not, so the upper test is >= and the
  // lower one a strict <: -2^63 itself still fits.
  constexpr double kTwo63 = 9223372036854775808.0;
  // NaN compares false with both bounds and would reach the cast, so it is caught first.
  if (std::isnan(d)) return 0;
  if (d >= kTwo63) return std::numeric_limits<std::int64_t>::max();
  if (d < -kTwo63) return std::numeric_limits<std::int64_t>::min();
  // The cast drops the fraction toward zero: 2.9 gives 2 and -2.9 gives -2.
  return static_cast<std::int64_t>(d);
}
}  // namespace

jsons::Value TakeMember(jsons::Value& entry, std::string_view key) {
  jsons::Members* members = entry.MembersPtr();
  if (!members) return {};
  auto it = members->find(std::string(key));
  return it == members->end() ? jsons::Value() : std::move(it->second);
}

std::string TextCell(jsons::Value& entry, std::string_view key) { return TakeMember(entry, key).TakeString(); }

std::string NumberCell(const jsons::Value& entry, std::string_view key) {
  auto [number, found] = jsons::GetNumber(entry, key);
  // `found` is tested rather than the number, so a real zero still prints.
  return found ? FormatFloat(number) : std::string();
}

std::string TruncatedCell(const jsons::Value& entry, std::string_view key) {
  auto [number, found] = jsons::GetNumber(entry, key);
  return found ? FormatWhole(Truncate(number)) : std::string();
}

// The cells above, of the member itself (a record's member `key`).
CellOf TextOf(std::string key) {
  return {std::move(key), [](jsons::Value& member) {
            jsons::Value taken = std::move(member);
            return jsons::Value(taken.TakeString());
          }};
}

CellOf NumberOf(std::string key) {
  // The type is checked before the number is read, and nothing is moved out, so a later column may
  // use the same key.
  return {std::move(key), [](jsons::Value& member) {
            return jsons::Value(member.IsNumber() ? FormatFloat(member.AsNumber()) : std::string());
          }};
}

CellOf TruncatedOf(std::string key) {
  return {std::move(key), [](jsons::Value& member) {
            return jsons::Value(member.IsNumber() ? FormatWhole(Truncate(member.AsNumber())) : std::string());
          }};
}

CellOf MemberOf(std::string key) {
  // The lambda returns by value, so std::move is what lets the member be moved into the result
  // instead of copied.
  return {std::move(key), [](jsons::Value& member) { return std::move(member); }};
}

}  // namespace ob
