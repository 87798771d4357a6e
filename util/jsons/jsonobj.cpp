// JsonObj: an object by reference; every method goes through the library's
// replaceable operations.
#include "util/jsons/jsons.h"

namespace ob::jsons {

namespace {
const Members kNoMembers;
}  // namespace

JsonObj JsonObj::Empty() { return JsonObj(std::make_shared<Members>()); }

const Members& JsonObj::members() const { return members_ ? *members_ : kNoMembers; }

std::string JsonObj::Load(std::string_view text) { return jsons::Load(*this, text); }

std::string JsonObj::Dump() const { return jsons::Dump(Value(*this)); }

std::string JsonObj::String() const { return jsons::DumpIndent(Value(*this)); }

Value JsonObj::Get(std::string_view path) const {
  if (!members_) return Value();
  return jsons::Get(Value(*this), path).first;
}

bool JsonObj::Has(std::string_view path) const {
  if (!members_) return false;
  return jsons::Get(Value(*this), path).second;
}

std::pair<Value, bool> JsonObj::Set(std::string_view path, Value v) {
  if (!members_) return {Value(), false};
  return jsons::Set(Value(*this), path, std::move(v));
}

std::pair<Value, bool> JsonObj::Put(std::string_view path, Value v) {
  if (!members_) return {Value(), false};
  return jsons::Put(Value(*this), path, std::move(v));
}

std::string JsonObj::GetString(std::string_view path) const {
  return jsons::GetString(Value(*this), path).first;
}

bool JsonObj::GetBool(std::string_view path) const {
  return jsons::GetBool(Value(*this), path).first;
}

double JsonObj::GetNumber(std::string_view path) const {
  return jsons::GetNumber(Value(*this), path).first;
}

JsonObj JsonObj::GetJsonObj(std::string_view path) const {
  return jsons::GetMap(Value(*this), path).first;
}

List JsonObj::GetSlice(std::string_view path) const {
  return jsons::GetSlice(Value(*this), path).first;
}

JsonObj NewJsonObj(std::initializer_list<std::string_view> texts) {
  JsonObj obj = JsonObj::Empty();
  for (std::string_view t : texts) (void)obj.Load(t);
  return obj;
}

}  // namespace ob::jsons
