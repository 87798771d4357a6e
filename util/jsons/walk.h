// One walk of a document value in document order, without recursion, so
// that nesting depth costs no stack: the JSON writer and the table's text of
// a value are the two ways of telling what it meets.
#pragma once

#include <cstddef>
#include <unordered_set>
#include <vector>

#include "util/jsons/jsons.h"

namespace ob::jsons {

// Walks `root`, telling `visit` of each thing met, and returns false as soon
// as one of its answers does:
//   bool Scalar(const Value&)                  null, boolean, number or text
//   bool Open(bool list, bool empty, size_t depth)  a list or an object begins
//   void Element(bool first, size_t depth)     before each element or member
//   void Key(const std::string&)               a member's key, before its value
//   void Close(bool list, bool empty, size_t depth)  a list or an object ends
//   bool Cycle()                               a container met inside itself
// `depth` counts the containers open around the thing met. A container
// without elements opens and closes at once; one met again inside itself is
// not entered.
template <typename Visitor>
bool Walk(const Value& root, Visitor& visit) {
  struct Frame {
    const List* list = nullptr;
    const Members* members = nullptr;
    std::size_t index = 0;
    Members::const_iterator it;
    bool first = true;
  };
  std::vector<Frame> stack;
  std::unordered_set<const void*> open;  // the containers being walked
  auto start = [&](const Value& v) -> bool {
    const bool list = v.IsList();
    if (!list && !v.IsObject()) return visit.Scalar(v);
    const List* l = v.ListPtr();
    const Members* m = v.MembersPtr();
    const bool empty = list ? (!l || l->empty()) : (!m || m->empty());
    const void* container = list ? static_cast<const void*>(l) : m;
    if (!empty && open.contains(container)) return visit.Cycle();
    if (!visit.Open(list, empty, stack.size())) return false;
    if (empty) {
      visit.Close(list, true, stack.size());
      return true;
    }
    open.insert(container);
    stack.push_back(list ? Frame{.list = l} : Frame{.members = m, .it = m->begin()});
    return true;
  };

  if (!start(root)) return false;
  while (!stack.empty()) {
    Frame& f = stack.back();
    const bool more = f.list ? f.index < f.list->size() : f.it != f.members->end();
    if (!more) {
      const bool list = f.list != nullptr;
      open.erase(list ? static_cast<const void*>(f.list) : f.members);
      stack.pop_back();
      visit.Close(list, false, stack.size());
      continue;
    }
    visit.Element(f.first, stack.size());
    f.first = false;
    const Value* child;
    if (f.list) {
      child = &(*f.list)[f.index++];
    } else {
      visit.Key(f.it->first);
      child = &(f.it++)->second;
    }
    if (!start(*child)) return false;  // `f` may be stale from here on
  }
  return true;
}

}  // namespace ob::jsons
