// The streamed readers: the text flows from its source into the
// PieceScanner, piece by piece; only what is asked for is kept, and
// everything else is checked and passed over.
#include "util/jsons/stream.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

#include "util/jsons/builder.h"
#include "util/jsons/impl.h"
#include "util/jsons/quote.h"
#include "util/jsons/scan.h"
#include "util/numbers.h"

namespace ob::jsons {

namespace {

// The events for StreamRecords: containers are counted to know where the
// watched list and its elements are (the root object is level 1, the list
// level 2); of each element only the members named in `fields` are kept,
// each in its slot; the element object is level 3, a member's own list or
// object level 4 on, built by a Builder. The rest is passed over.
class RecordPicker {
 public:
  using json = nlohmann::json;

  RecordPicker(std::string_view key, const std::vector<std::string>& fields, const std::function<void()>& restart,
               const std::function<void(std::vector<Value>&)>& record)
      : key_(key), fields_(fields), restart_(restart), record_(record), slots_(fields.size()) {}

  bool null() {
    return Scalar([](impl::Builder& b) { return b.null(); }, [] { return Value(); });
  }
  bool boolean(bool v) {
    return Scalar([&](impl::Builder& b) { return b.boolean(v); }, [&] { return Value(v); });
  }
  bool number_float(json::number_float_t d, const std::string& s) {
    return Scalar([&](impl::Builder& b) { return b.number_float(d, s); }, [&] { return Value(d); });
  }
  bool string(std::string& s) {
    return Scalar([&](impl::Builder& b) { return b.string(s); }, [&] { return Value(std::move(s)); });
  }
  bool key(std::string& name) {
    if (building_) return building_->key(name);
    if (depth_ == 1) {
      watched_ = name == key_;
      if (watched_) restart_();
    } else if (depth_ == 3 && in_list_) {
      slot_ = fields_.size();
      for (std::size_t i = 0; i < fields_.size(); ++i) {
        if (fields_[i] == name) {
          slot_ = i;
          break;
        }
      }
    }
    return true;
  }
  bool start_object(std::size_t) { return Open(true); }
  bool start_array(std::size_t) { return Open(false); }
  bool end_object() { return Close(true); }
  bool end_array() { return Close(false); }

 private:
  bool Wanted() const { return slot_ < fields_.size(); }

  template <class Build, class Make>
  bool Scalar(Build&& build, Make&& make) {
    if (depth_ == 0) return false;  // the text is no object
    if (depth_ == 1) watched_ = false;
    if (!in_list_) return true;
    if (building_) return build(*building_);
    if (depth_ == 2) {
      Emit();  // an element that is no object: no members
    } else if (depth_ == 3 && Wanted()) {
      slots_[slot_] = make();
    }
    return true;
  }
  bool Open(bool object) {
    if (depth_ >= kMaxDepth) return false;
    if (depth_ == 0 && !object) return false;
    if (depth_ == 1) {
      in_list_ = watched_ && !object;
      watched_ = false;
    }
    ++depth_;
    if (in_list_ && depth_ == 3) slot_ = fields_.size();  // an element begins
    if (!in_list_ || depth_ < 4) return true;
    if (!building_) {
      if (depth_ > 4 || !Wanted()) return true;  // inside a member passed over
      building_.emplace();
    }
    return object ? building_->start_object(0) : building_->start_array(0);
  }
  bool Close(bool object) {
    --depth_;
    if (building_) {
      if (!(object ? building_->end_object() : building_->end_array())) return false;
      if (depth_ == 3) {
        slots_[slot_] = std::move(building_->root);
        building_.reset();
      }
      return true;
    }
    if (depth_ == 1) in_list_ = false;
    if (in_list_ && depth_ == 2) Emit();
    return true;
  }
  void Emit() {
    record_(slots_);
    for (Value& v : slots_) v = Value();
  }

  std::string_view key_;
  const std::vector<std::string>& fields_;
  const std::function<void()>& restart_;
  const std::function<void(std::vector<Value>&)>& record_;
  std::vector<Value> slots_;
  std::size_t slot_ = 0;   // of the member being read in an element; fields_.size(): not wanted
  std::size_t depth_ = 0;  // containers open
  bool watched_ = false;
  bool in_list_ = false;
  std::optional<impl::Builder> building_;  // a wanted member's list or object
};

// The parser's events for StreamObject: the whole document is built; its
// root must be an object.
class Document {
 public:
  using json = nlohmann::json;

  impl::Builder built;

  bool null() { return rooted_ && built.null(); }
  bool boolean(bool v) { return rooted_ && built.boolean(v); }
  bool number_integer(json::number_integer_t n) { return rooted_ && built.number_integer(n); }
  bool number_unsigned(json::number_unsigned_t n) { return rooted_ && built.number_unsigned(n); }
  bool number_float(json::number_float_t d, const std::string& s) { return rooted_ && built.number_float(d, s); }
  bool string(std::string& s) { return rooted_ && built.string(s); }
  bool binary(json::binary_t&) { return false; }
  bool key(std::string& k) { return built.key(k); }
  bool start_object(std::size_t n) {
    rooted_ = true;
    return built.start_object(n);
  }
  bool start_array(std::size_t n) { return rooted_ && built.start_array(n); }
  bool end_object() { return built.end_object(); }
  bool end_array() { return built.end_array(); }
  bool parse_error(std::size_t, const std::string&, const json::exception&) { return false; }

 private:
  bool rooted_ = false;  // the root object has begun: anything else first fails the text
};

// The parser's events for StreamMembers: each top-level member's value is
// written as compact text as it arrives. Lists are written in order; the
// members of an object are held as texts until it closes, then written in
// key order, the last of a repeated key winning, exactly as Dump orders them.
class MemberWriter {
 public:
  using json = nlohmann::json;

  explicit MemberWriter(const std::function<void(std::string, std::string)>& member) : member_(member) {}

  bool null() { return Scalar("null"); }
  bool boolean(bool v) { return Scalar(v ? "true" : "false"); }
  // Numbers become floating-point values when read, as in Load.
  bool number_integer(json::number_integer_t n) { return Scalar(FormatFloat(static_cast<double>(n))); }
  bool number_unsigned(json::number_unsigned_t n) { return Scalar(FormatFloat(static_cast<double>(n))); }
  bool number_float(json::number_float_t d, const std::string&) {
    if (!std::isfinite(d)) {
      unwritable_ = true;
      return Scalar("");
    }
    return Scalar(FormatFloat(d));
  }
  bool string(std::string& s) {
    // The reader's buffer, which begins afresh with the next token.
    std::string text = std::move(s);
    const bool plain = std::all_of(text.begin(), text.end(),
                                   [](char c) { return IsPlainJsonByte(static_cast<unsigned char>(c)); });
    if (plain && text.capacity() >= text.size() + 2) {
      // Quoted where it lies: a long text is not held twice.
      text.insert(text.begin(), '"');
      text += '"';
      return Scalar(std::move(text));
    }
    std::string quoted;
    quoted.reserve(text.size() + 2);
    AppendQuoted(text, quoted);
    return Scalar(std::move(quoted));
  }
  bool binary(json::binary_t&) { return false; }
  bool key(std::string& name) {
    if (open_.empty()) {
      key_ = std::move(name);
    } else {
      open_.back().key = std::move(name);
    }
    return true;
  }
  bool start_object(std::size_t) { return Open(true); }
  bool start_array(std::size_t) { return Open(false); }
  bool end_object() { return Close(); }
  bool end_array() { return Close(); }
  bool parse_error(std::size_t, const std::string&, const json::exception&) { return false; }

 private:
  struct Frame {
    bool object = false;
    std::string text;                          // a list: "[" and the elements so far
    std::map<std::string, std::string> members;  // an object: key -> text
    std::string key;
  };

  bool Scalar(std::string text) {
    if (!rooted_) return false;  // the text is no object
    Add(std::move(text));
    return true;
  }
  bool Open(bool object) {
    if (!rooted_) {
      if (!object) return false;
      rooted_ = true;
      depth_ = 1;
      return true;
    }
    if (depth_ >= kMaxDepth) return false;
    ++depth_;
    Frame f{.object = object};
    if (!object) f.text = "[";
    open_.push_back(std::move(f));
    return true;
  }
  bool Close() {
    --depth_;
    if (open_.empty()) return true;  // the root object
    Frame f = std::move(open_.back());
    open_.pop_back();
    std::string text;
    if (!f.object) {
      text = std::move(f.text);
      text += ']';
    } else {
      text = "{";
      bool first = true;
      // Each member's text is released as soon as it is copied.
      while (!f.members.empty()) {
        auto node = f.members.extract(f.members.begin());
        if (!first) text += ',';
        first = false;
        AppendQuoted(node.key(), text);
        text += ':';
        text += node.mapped();
      }
      text += '}';
    }
    Add(std::move(text));
    return true;
  }
  void Add(std::string text) {
    if (open_.empty()) {
      // A whole member: Dump gives nothing for a value holding a number
      // that is not finite.
      member_(std::move(key_), unwritable_ ? std::string() : std::move(text));
      unwritable_ = false;
      return;
    }
    Frame& f = open_.back();
    if (f.object) {
      f.members[f.key] = std::move(text);
    } else {
      if (f.text.size() > 1) f.text += ',';
      f.text += text;
    }
  }

  const std::function<void(std::string, std::string)>& member_;
  bool rooted_ = false;     // the root object has begun
  std::size_t depth_ = 0;   // containers open, the root included
  std::string key_;         // of the top-level member being read
  bool unwritable_ = false;
  std::vector<Frame> open_;  // containers open inside the member
};

// The parser's events for the texts of StreamListTexts and StreamValueText:
// the value chosen is written as compact JSON with every number exactly as
// it was written in the answer (no reading into a floating-point value and
// back) and members in the order they came. `key` empty: the root object
// itself; `list`: each element of the list under the top-level `key`;
// otherwise the value under the top-level `key`.
class TextPicker {
 public:
  using json = nlohmann::json;

  TextPicker(std::string_view key, bool list, const std::function<void()>& restart,
             const std::function<void(std::string)>& emit)
      : key_(key), list_(list), restart_(restart), emit_(emit) {}

  bool null() { return Scalar("null"); }
  bool boolean(bool v) { return Scalar(v ? "true" : "false"); }
  bool number_integer(json::number_integer_t n) { return Scalar(std::to_string(n)); }
  bool number_unsigned(json::number_unsigned_t n) { return Scalar(std::to_string(n)); }
  bool number_float(json::number_float_t, const std::string& written) { return Scalar(written); }
  bool string(std::string& s) {
    if (depth_ == 0) return false;  // the text is no object
    if (!Capturing(false)) {
      Settle();
      return true;
    }
    Separate();
    AppendQuoted(s, text_);
    return Ended();
  }
  bool binary(json::binary_t&) { return false; }
  bool key(std::string& name) {
    if (depth_ == 1 && !key_.empty()) {
      watched_ = name == key_;
      if (watched_) restart_();
    }
    if (!capturing_) return true;
    Separate();
    AppendQuoted(name, text_);
    text_ += ':';
    after_key_ = true;
    return true;
  }
  bool start_object(std::size_t) { return Open('{'); }
  bool start_array(std::size_t) { return Open('['); }
  bool end_object() { return Close('}'); }
  bool end_array() { return Close(']'); }
  bool parse_error(std::size_t, const std::string&, const json::exception&) { return false; }

 private:
  // Whether the value that begins now is (part of) one to write; starts
  // capturing when it is the chosen one itself.
  bool Capturing(bool container) {
    if (capturing_) return true;
    const bool chosen = key_.empty() ? depth_ == 0 && container
                        : list_      ? in_list_ && depth_ == 2
                                     : watched_ && depth_ == 1;
    if (!chosen) return false;
    capturing_ = true;
    base_ = depth_;
    text_.clear();
    first_.clear();
    return true;
  }
  // A top-level member's value that is not written: the key watched is done.
  void Settle() {
    if (depth_ == 1) watched_ = false;
  }
  bool Scalar(std::string_view written) {
    if (depth_ == 0) return false;  // the text is no object
    if (!Capturing(false)) {
      Settle();
      return true;
    }
    Separate();
    text_ += written;
    return Ended();
  }
  bool Open(char bracket) {
    if (depth_ >= kMaxDepth) return false;
    if (depth_ == 0 && bracket != '{') return false;
    const bool capture = Capturing(true);
    if (depth_ == 1) {
      in_list_ = list_ && watched_ && bracket == '[';
      watched_ = false;
    }
    ++depth_;
    if (capture) {
      Separate();
      text_ += bracket;
      first_.push_back(true);
    }
    return true;
  }
  bool Close(char bracket) {
    --depth_;
    if (depth_ == 1) in_list_ = false;
    if (!capturing_) return true;
    text_ += bracket;
    first_.pop_back();
    return Ended();
  }
  // The comma before a member or element, unless it follows its key.
  void Separate() {
    if (after_key_) {
      after_key_ = false;
      return;
    }
    if (first_.empty()) return;
    if (!first_.back()) text_ += ',';
    first_.back() = false;
  }
  // After a value: hands the text over when the chosen value is complete.
  bool Ended() {
    if (depth_ != base_) return true;
    capturing_ = false;
    std::string done;
    done.swap(text_);
    emit_(std::move(done));
    return true;
  }

  std::string_view key_;
  bool list_;
  const std::function<void()>& restart_;
  const std::function<void(std::string)>& emit_;
  std::size_t depth_ = 0;   // containers open
  bool watched_ = false;    // the last top-level key was `key_` and its value has not begun
  bool in_list_ = false;    // inside the list under `key_` (list mode)
  bool capturing_ = false;  // writing the chosen value
  std::size_t base_ = 0;    // the depth at which the chosen value began
  bool after_key_ = false;
  std::vector<bool> first_;  // per container being written: nothing in it yet
  std::string text_;
};

bool ParseTexts(const PieceSource& next, std::string_view key, bool list, const std::function<void()>& restart,
                const std::function<void(std::string)>& emit) {
  TextPicker picker(key, list, restart, emit);
  return impl::ScanPieces(next, picker);
}

}  // namespace

bool StreamRecords(const PieceSource& next, std::string_view key, const std::vector<std::string>& fields,
                   const std::function<void()>& restart, const std::function<void(std::vector<Value>&)>& record) {
  RecordPicker picker(key, fields, restart, record);
  return impl::ScanPieces(next, picker);
}

std::optional<JsonObj> StreamObject(const PieceSource& next) {
  Document doc;
  if (!impl::ScanPieces(next, doc)) return std::nullopt;
  return doc.built.root.AsObject();
}

bool StreamMembers(const PieceSource& next, const std::function<void(std::string, std::string)>& member) {
  MemberWriter writer(member);
  return impl::ScanPieces(next, writer);
}

bool StreamListTexts(const PieceSource& next, std::string_view key, const std::function<void()>& restart,
                     const std::function<void(std::string)>& element) {
  return ParseTexts(next, key, true, restart, element);
}

std::optional<std::string> StreamValueText(const PieceSource& next, std::string_view key) {
  std::optional<std::string> found;
  const std::function<void()> restart = [&] { found.reset(); };
  const std::function<void(std::string)> emit = [&](std::string text) { found = std::move(text); };
  if (!ParseTexts(next, key, false, restart, emit)) return std::nullopt;
  if (key.empty() && !found) return std::nullopt;
  return found;
}

}  // namespace ob::jsons
