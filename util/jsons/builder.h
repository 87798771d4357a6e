// Building document values from the JSON parser's events, without recursion
// (shared by the whole-text reader and the piece-by-piece reader).
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "util/jsons/jsons.h"

namespace ob::jsons::impl {

// Builds one document value from the parser's events, refusing nesting
// deeper than kMaxDepth.
class Builder {
 public:
  using json = nlohmann::json;

  Value root;
  std::string error;

  bool null() { return Add(Value()); }
  bool boolean(bool b) { return Add(Value(b)); }
  bool number_integer(json::number_integer_t n) { return Add(Value(static_cast<double>(n))); }
  bool number_unsigned(json::number_unsigned_t n) { return Add(Value(static_cast<double>(n))); }
  bool number_float(json::number_float_t d, const std::string&) { return Add(Value(d)); }
  bool string(std::string& s) { return Add(Value(std::move(s))); }
  bool binary(json::binary_t&) { return false; }
  bool key(std::string& k) {
    key_ = std::move(k);
    return true;
  }
  bool start_object(std::size_t) { return Open(Value(JsonObj::Empty())); }
  bool start_array(std::size_t) { return Open(Value(List())); }
  bool end_object() { return Close(); }
  bool end_array() { return Close(); }
  bool parse_error(std::size_t, const std::string&, const json::exception& e) {
    error = e.what();
    return false;
  }

 private:
  // Stores `v` in the innermost open container, or as the root.
  bool Add(Value v) {
    if (open_.empty()) {
      root = std::move(v);
    } else if (List* l = open_.back().ListPtr()) {
      l->push_back(std::move(v));
    } else {
      // A repeated key replaces the earlier member: the last one wins.
      (*open_.back().MembersPtr())[key_] = std::move(v);
    }
    return true;
  }
  bool Open(Value v) {
    if (open_.size() >= kMaxDepth) {
      error = "JSON nesting deeper than " + std::to_string(kMaxDepth) + " levels";
      return false;
    }
    Value held = v;  // shares the container that Add stores in its parent
    Add(std::move(v));
    open_.push_back(std::move(held));
    return true;
  }
  bool Close() {
    open_.pop_back();
    return true;
  }

  std::string key_;
  std::vector<Value> open_;
};

}  // namespace ob::jsons::impl
