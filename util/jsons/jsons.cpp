// Document values, the replaceable-operation variables and the typed reads
// that work on any value.
#include "util/jsons/jsons.h"

#include "util/jsons/impl.h"

namespace ob::jsons {

std::string (*Dump)(const Value&) = impl::Dump;
std::string (*DumpIndent)(const Value&) = impl::DumpIndent;
std::string (*Load)(JsonObj&, std::string_view) = impl::Load;
std::pair<Value, bool> (*Get)(const Value&, std::string_view) = impl::Get;
std::pair<Value, bool> (*Set)(const Value&, std::string_view, Value) = impl::Set;
std::pair<Value, bool> (*Put)(const Value&, std::string_view, Value) = impl::Put;

namespace {
const std::string kNoText;
const List kNoList;
}  // namespace

Value::Value(const JsonObj& o) {
  if (o.members_) v_ = o.members_;
}

Value& Value::operator=(const Value& o) {
  if (this != &o) {
    Value copy(o);
    *this = std::move(copy);
  }
  return *this;
}

Value& Value::operator=(Value&& o) noexcept {
  if (this != &o) {
    Value old(std::move(*this));  // released by ~Value, without recursion
    v_ = std::exchange(o.v_, {});
  }
  return *this;
}

Value::~Value() {
  // Children of a list or object that only this value refers to and that
  // hold containers themselves are moved into `pending` and released one at
  // a time; each then has no such children left, so no destructor recurses
  // more than one level. Scalars go with their container (most records hold
  // nothing else, and then `pending` is never allocated).
  if (!IsList() && !IsObject()) return;
  std::vector<Value> pending;
  auto defer = [&pending](Value& child) {
    if (child.IsList() || child.IsObject()) pending.push_back(std::move(child));
  };
  auto take = [&defer](Value& v) {
    if (auto* l = std::get_if<std::shared_ptr<List>>(&v.v_)) {
      if (*l && l->use_count() == 1 && !(*l)->empty()) {
        for (auto& e : **l) defer(e);
        (*l)->clear();
      }
    } else if (auto* m = std::get_if<std::shared_ptr<Members>>(&v.v_)) {
      if (*m && m->use_count() == 1 && !(*m)->empty()) {
        for (auto& kv : **m) defer(kv.second);
        (*m)->clear();
      }
    }
  };
  take(*this);
  while (!pending.empty()) {
    Value v = std::move(pending.back());
    pending.pop_back();
    take(v);
  }
}

bool Value::AsBool() const {
  auto* b = std::get_if<bool>(&v_);
  return b && *b;
}

double Value::AsNumber() const {
  if (auto* d = std::get_if<double>(&v_)) return *d;
  if (auto* i = std::get_if<std::int64_t>(&v_)) return static_cast<double>(*i);
  return 0;
}

std::int64_t Value::AsWhole() const {
  auto* i = std::get_if<std::int64_t>(&v_);
  return i ? *i : 0;
}

const std::string& Value::AsString() const {
  auto* s = std::get_if<std::string>(&v_);
  return s ? *s : kNoText;
}

std::string Value::TakeString() {
  auto* s = std::get_if<std::string>(&v_);
  return s ? std::exchange(*s, std::string()) : std::string();
}

const List& Value::AsList() const {
  List* l = ListPtr();
  return l ? *l : kNoList;
}

JsonObj Value::AsObject() const {
  if (MembersPtr()) return JsonObj(std::get<std::shared_ptr<Members>>(v_));
  return JsonObj();
}

List* Value::ListPtr() const {
  auto* l = std::get_if<std::shared_ptr<List>>(&v_);
  return l ? l->get() : nullptr;
}

Members* Value::MembersPtr() const {
  auto* m = std::get_if<std::shared_ptr<Members>>(&v_);
  return m ? m->get() : nullptr;
}

std::pair<std::string, bool> GetString(const Value& v, std::string_view path) {
  auto [found, ok] = Get(v, path);
  if (!ok || !found.IsString()) return {std::string(), false};
  return {found.AsString(), true};
}

std::pair<bool, bool> GetBool(const Value& v, std::string_view path) {
  auto [found, ok] = Get(v, path);
  if (!ok || !found.IsBool()) return {false, false};
  return {found.AsBool(), true};
}

std::pair<double, bool> GetNumber(const Value& v, std::string_view path) {
  auto [found, ok] = Get(v, path);
  if (!ok || !found.IsNumber()) return {0.0, false};
  return {found.AsNumber(), true};
}

std::pair<List, bool> GetSlice(const Value& v, std::string_view path) {
  auto [found, ok] = Get(v, path);
  if (!ok || !found.IsList()) return {List(), false};
  return {found.AsList(), true};
}

std::pair<JsonObj, bool> GetMap(const Value& v, std::string_view path) {
  auto [found, ok] = Get(v, path);
  if (!ok || !found.IsObject()) return {JsonObj(), false};
  return {found.AsObject(), true};
}

}  // namespace ob::jsons
