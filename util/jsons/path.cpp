// Path reading and writing: "/" separates steps, a segment "key.N" names
// element N of the list held in member "key".
#include <charconv>
#include <cstdint>

#include "util/jsons/impl.h"

namespace ob::jsons::impl {

namespace {

std::string_view TrimSlashes(std::string_view p) {
  while (!p.empty() && p.front() == '/') p.remove_prefix(1);
  while (!p.empty() && p.back() == '/') p.remove_suffix(1);
  return p;
}

// The index named by the text after "." (an optional sign, then decimal
// digits), when it lies inside a list of `size` elements.
bool IndexIn(std::string_view digits, std::size_t size, std::size_t& index) {
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  if (digits.empty()) return false;
  std::int64_t n = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
  if (ec != std::errc() || end != digits.data() + digits.size()) return false;
  if (n < 0 || static_cast<std::uint64_t>(n) >= size) return false;
  index = static_cast<std::size_t>(n);
  return true;
}

// The place that segment `s` names inside `v`, or null when nothing is there.
// A dotted segment goes through the member before the last "." and then
// resolves the rest (".N") against that member's value.
Value* Resolve(const Value& v, std::string_view s) {
  const Value* cur = &v;
  for (;;) {
    if (List* l = cur->ListPtr(); l && !s.empty() && s.front() == '.') {
      std::size_t i = 0;
      return IndexIn(s.substr(1), l->size(), i) ? &(*l)[i] : nullptr;
    }
    Members* m = cur->MembersPtr();
    if (!m) return nullptr;
    auto dot = s.rfind('.');
    if (dot == std::string_view::npos) {
      auto it = m->find(std::string(s));
      return it == m->end() ? nullptr : &it->second;
    }
    auto it = m->find(std::string(s.substr(0, dot)));
    if (it == m->end()) return nullptr;
    cur = &it->second;
    s = s.substr(dot);
  }
}

// Stores `x` under segment `s` in `v`; lists never grow here.
std::pair<Value, bool> Store(const Value& v, std::string_view s, Value x) {
  const Value* cur = &v;
  for (;;) {
    if (List* l = cur->ListPtr(); l && !s.empty() && s.front() == '.') {
      std::size_t i = 0;
      if (!IndexIn(s.substr(1), l->size(), i)) return {Value(), false};
      Value old = std::move((*l)[i]);
      (*l)[i] = std::move(x);
      return {std::move(old), true};
    }
    Members* m = cur->MembersPtr();
    if (!m) return {Value(), false};
    auto dot = s.rfind('.');
    if (dot == std::string_view::npos) {
      Value& slot = (*m)[std::string(s)];
      Value old = std::move(slot);
      slot = std::move(x);
      return {std::move(old), true};
    }
    auto it = m->find(std::string(s.substr(0, dot)));
    if (it == m->end()) return {Value(), false};
    cur = &it->second;
    s = s.substr(dot);
  }
}

}  // namespace

std::pair<Value, bool> Get(const Value& doc, std::string_view path) {
  Value cur = doc;  // shares lists and objects, so this copy is cheap
  for (;;) {
    path = TrimSlashes(path);
    if (path.empty()) return {std::move(cur), true};
    auto slash = path.find('/');
    Value* found = Resolve(cur, path.substr(0, slash));
    if (!found) return {Value(), false};
    if (slash == std::string_view::npos) return {*found, true};
    cur = *found;
    path = path.substr(slash);
  }
}

std::pair<Value, bool> Set(const Value& doc, std::string_view path, Value v) {
  path = TrimSlashes(path);
  if (path.empty()) return {Value(), false};
  Value cur = doc;
  for (;;) {
    auto slash = path.find('/');
    if (slash == std::string_view::npos) return Store(cur, path, std::move(v));
    std::string_view seg = path.substr(0, slash);
    path = path.substr(slash + 1);
    // An empty segment names the current object itself.
    if (seg.empty()) continue;
    Value* found = Resolve(cur, seg);
    if (found && found->IsObject()) {
      cur = *found;
      continue;
    }
    Value fresh = Value(JsonObj::Empty());
    if (!Store(cur, seg, fresh).second) return {Value(), false};
    cur = fresh;
  }
}

std::pair<Value, bool> Put(const Value& doc, std::string_view path, Value v) {
  auto [found, ok] = jsons::Get(doc, path);
  if (ok && found.IsList()) {
    if (TrimSlashes(path).empty()) return {Value(), false};
    List grown = found.AsList();
    grown.push_back(std::move(v));
    return {Value(), jsons::Set(doc, path, Value(std::move(grown))).second};
  }
  return {Value(), jsons::Set(doc, path, std::move(v)).second};
}

}  // namespace ob::jsons::impl
