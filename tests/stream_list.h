// StreamList: every element of one list of a JSON text, each built as a
// document. The plugin reads only the members its tables show
// (StreamRecords); the tests and fuzz targets use this whole-element reading
// as the reference the other streamed readers are compared with.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "util/jsons/builder.h"
#include "util/jsons/jsons.h"
#include "util/jsons/scan.h"
#include "util/jsons/stream.h"

namespace ob::jsons {

namespace test_reading {

// The parser's events: containers are counted to know where the watched list
// and its elements are (the root object is level 1, the list level 2); the
// events of an element go to a Builder, the rest are passed over.
class Picker {
 public:
  using json = nlohmann::json;

  Picker(std::string_view key, const std::function<void()>& restart, const std::function<void(Value)>& element)
      : key_(key), restart_(restart), element_(element) {}

  bool null() {
    return Scalar([](impl::Builder& b) { return b.null(); });
  }
  bool boolean(bool v) {
    return Scalar([&](impl::Builder& b) { return b.boolean(v); });
  }
  bool number_integer(json::number_integer_t n) {
    return Scalar([&](impl::Builder& b) { return b.number_integer(n); });
  }
  bool number_unsigned(json::number_unsigned_t n) {
    return Scalar([&](impl::Builder& b) { return b.number_unsigned(n); });
  }
  bool number_float(json::number_float_t d, const std::string& s) {
    return Scalar([&](impl::Builder& b) { return b.number_float(d, s); });
  }
  bool string(std::string& s) {
    return Scalar([&](impl::Builder& b) { return b.string(s); });
  }
  bool binary(json::binary_t&) { return false; }
  bool key(std::string& name) {
    if (building_) return building_->key(name);
    if (depth_ == 1) {
      watched_ = name == key_;
      if (watched_) restart_();
    }
    return true;
  }
  bool start_object(std::size_t) { return Open(true); }
  bool start_array(std::size_t) { return Open(false); }
  bool end_object() { return Close(true); }
  bool end_array() { return Close(false); }
  bool parse_error(std::size_t, const std::string&, const json::exception&) { return false; }

 private:
  template <class F>
  bool Scalar(F&& event) {
    if (depth_ == 0) return false;  // the text is no object
    if (depth_ == 1) watched_ = false;
    if (!in_list_) return true;
    if (!building_) building_.emplace();
    bool ok = event(*building_);
    if (depth_ == 2) Emit();
    return ok;
  }
  bool Open(bool object) {
    if (depth_ >= kMaxDepth) return false;
    if (depth_ == 0 && !object) return false;
    if (depth_ == 1) {
      in_list_ = watched_ && !object;
      watched_ = false;
    }
    ++depth_;
    if (!in_list_ || depth_ < 3) return true;
    if (!building_) building_.emplace();
    return object ? building_->start_object(0) : building_->start_array(0);
  }
  bool Close(bool object) {
    --depth_;
    if (!building_) {
      if (depth_ == 1) in_list_ = false;
      return true;
    }
    bool ok = object ? building_->end_object() : building_->end_array();
    if (depth_ == 2) Emit();
    return ok;
  }
  void Emit() {
    Value v = std::move(building_->root);
    building_.reset();
    element_(std::move(v));
  }

  std::string_view key_;
  const std::function<void()>& restart_;
  const std::function<void(Value)>& element_;
  std::size_t depth_ = 0;  // containers open
  bool watched_ = false;   // the last top-level key was `key_` and its value has not begun
  bool in_list_ = false;   // inside the value of `key_`, which is a list
  std::optional<impl::Builder> building_;
};

}  // namespace test_reading

// Hands every element of the list under the top-level key `key` to
// `element`, in order, each as a value of its own, with the streamed
// readers' rules (stream.h); `restart` as for StreamRecords. Returns true
// only when the whole text is one JSON object.
[[nodiscard]] inline bool StreamList(const PieceSource& next, std::string_view key,
                                     const std::function<void()>& restart,
                                     const std::function<void(Value)>& element) {
  test_reading::Picker picker(key, restart, element);
  return impl::ScanPieces(next, picker);
}

}  // namespace ob::jsons
