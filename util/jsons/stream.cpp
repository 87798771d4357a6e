// StreamList: the text flows from its source through the repair, the
// trimming and LongTexts into nlohmann's SAX parser; only the elements of the
// list asked for are built, one at a time, and everything else is passed
// over.
#include "util/jsons/stream.h"

#include <algorithm>
#include <cmath>
#include <istream>
#include <map>
#include <optional>
#include <streambuf>
#include <vector>

#include <nlohmann/json.hpp>

#include "util/jsons/builder.h"
#include "util/jsons/impl.h"
#include "util/jsons/long_texts.h"
#include "util/jsons/quote.h"
#include "util/numbers.h"
#include "util/jsons/repair.h"

namespace ob::jsons {

namespace {

// Trims white space (" \t\n\r\v\f", as the handlers trim a body) from both
// ends of a text arriving in pieces. Of these only vertical tab and form feed
// are not JSON's own white space: dropped at the ends, but inside the text
// they must still make it invalid.
class Trim {
 public:
  void Feed(std::string_view piece, std::string& out) {
    for (char c : piece) {
      if (in_string_) {
        out += c;
        if (escaped_) escaped_ = false;
        else if (c == '\\') escaped_ = true;
        else if (c == '"') in_string_ = false;
        continue;
      }
      if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
        if (started_) out += c;
        continue;
      }
      if (c == '\v' || c == '\f') {
        stray_ = started_;  // leading ones are simply dropped
        continue;
      }
      // The parser skips a byte order mark at the very start of its input,
      // but only white space may come before the value: a space first keeps
      // such a mark an error.
      if (!started_) out += ' ';
      started_ = true;
      if (stray_) out += '\v';  // not at the end after all: stays an error
      stray_ = false;
      out += c;
      in_string_ = c == '"';
    }
  }

 private:
  bool started_ = false;
  bool in_string_ = false;
  bool escaped_ = false;
  bool stray_ = false;  // a vertical tab or form feed held back after the start
};

// The text as the parser reads it: pulled piece by piece, repaired, trimmed,
// its long texts taken out.
class Source : public std::streambuf {
 public:
  Source(const PieceSource& next, impl::LongTexts& texts) : next_(next), texts_(texts) {}

  // Whether the text was found invalid on its way to the parser, which meets
  // the end of its input there and may take what it read for a whole text: a
  // NUL byte (the parser takes one for the end and would accept
  // "{}\0anything"; JSON has no place for one), a long text that is not
  // valid, or a string still open at the end (the parser never saw it begin).
  bool broken() const { return nul_seen_ || refused_; }

 protected:
  int_type underflow() override {
    while (gptr() == egptr()) {
      if (done_ || refused_) return traits_type::eof();
      done_ = !next_(piece_);
      if (done_) piece_.clear();
      repaired_.clear();
      repair_.Feed(piece_, done_, repaired_);
      trimmed_.clear();
      trim_.Feed(repaired_, trimmed_);
      buf_.clear();
      refused_ = !texts_.Feed(trimmed_, buf_) || (done_ && texts_.InText());
      if (refused_) return traits_type::eof();
      nul_seen_ = nul_seen_ || buf_.find('\0') != std::string::npos;
      setg(buf_.data(), buf_.data(), buf_.data() + buf_.size());
    }
    return traits_type::to_int_type(*gptr());
  }

 private:
  const PieceSource& next_;
  impl::LongTexts& texts_;
  TextRepair repair_;
  Trim trim_;
  bool done_ = false;
  bool nul_seen_ = false;
  bool refused_ = false;
  std::string piece_, repaired_, trimmed_, buf_;
};

// The parser's events: containers are counted to know where the watched list
// and its elements are (the root object is level 1, the list level 2); the
// events of an element go to a Builder, the rest are passed over.
class Picker {
 public:
  using json = nlohmann::json;

  Picker(std::string_view key, const std::function<void()>& restart, const std::function<void(Value)>& element,
         impl::LongTexts& texts)
      : key_(key), restart_(restart), element_(element), texts_(texts) {}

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
    std::optional<std::string> taken = texts_.Claim();
    std::string& text = taken ? *taken : s;
    return Scalar([&](impl::Builder& b) { return b.string(text); });
  }
  bool binary(json::binary_t&) { return false; }
  bool key(std::string& k) {
    std::optional<std::string> taken = texts_.Claim();
    std::string& name = taken ? *taken : k;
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
  impl::LongTexts& texts_;
  std::size_t depth_ = 0;  // containers open
  bool watched_ = false;   // the last top-level key was `key_` and its value has not begun
  bool in_list_ = false;   // inside the value of `key_`, which is a list
  std::optional<impl::Builder> building_;
};

// The parser's events for StreamObject: the whole document is built; its
// root must be an object.
class Document {
 public:
  using json = nlohmann::json;

  explicit Document(impl::LongTexts& texts) : texts_(texts) {}

  impl::Builder built;

  bool null() { return rooted_ && built.null(); }
  bool boolean(bool v) { return rooted_ && built.boolean(v); }
  bool number_integer(json::number_integer_t n) { return rooted_ && built.number_integer(n); }
  bool number_unsigned(json::number_unsigned_t n) { return rooted_ && built.number_unsigned(n); }
  bool number_float(json::number_float_t d, const std::string& s) { return rooted_ && built.number_float(d, s); }
  bool string(std::string& s) {
    std::optional<std::string> taken = texts_.Claim();
    return rooted_ && built.string(taken ? *taken : s);
  }
  bool binary(json::binary_t&) { return false; }
  bool key(std::string& k) {
    std::optional<std::string> taken = texts_.Claim();
    return built.key(taken ? *taken : k);
  }
  bool start_object(std::size_t n) {
    rooted_ = true;
    return built.start_object(n);
  }
  bool start_array(std::size_t n) { return rooted_ && built.start_array(n); }
  bool end_object() { return built.end_object(); }
  bool end_array() { return built.end_array(); }
  bool parse_error(std::size_t, const std::string&, const json::exception&) { return false; }

 private:
  impl::LongTexts& texts_;
  bool rooted_ = false;  // the root object has begun: anything else first fails the text
};

// The parser's events for StreamMembers: each top-level member's value is
// written as compact text as it arrives. Lists are written in order; the
// members of an object are held as texts until it closes, then written in
// key order, the last of a repeated key winning, exactly as Dump orders them.
class MemberWriter {
 public:
  using json = nlohmann::json;

  MemberWriter(const std::function<void(std::string, std::string)>& member, impl::LongTexts& texts)
      : member_(member), texts_(texts) {}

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
    // A long text from LongTexts, else the parser's own buffer, which begins
    // afresh with the next token.
    std::optional<std::string> taken = texts_.Claim();
    std::string text = std::move(taken ? *taken : s);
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
  bool key(std::string& k) {
    std::optional<std::string> taken = texts_.Claim();
    std::string& name = taken ? *taken : k;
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
  impl::LongTexts& texts_;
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
             const std::function<void(std::string)>& emit, impl::LongTexts& texts)
      : key_(key), list_(list), restart_(restart), emit_(emit), texts_(texts) {}

  bool null() { return Scalar("null"); }
  bool boolean(bool v) { return Scalar(v ? "true" : "false"); }
  bool number_integer(json::number_integer_t n) { return Scalar(std::to_string(n)); }
  bool number_unsigned(json::number_unsigned_t n) { return Scalar(std::to_string(n)); }
  bool number_float(json::number_float_t, const std::string& written) { return Scalar(written); }
  bool string(std::string& s) {
    std::optional<std::string> taken = texts_.Claim();
    if (depth_ == 0) return false;  // the text is no object
    if (!Capturing(false)) {
      Settle();
      return true;
    }
    Separate();
    AppendQuoted(taken ? *taken : s, text_);
    return Ended();
  }
  bool binary(json::binary_t&) { return false; }
  bool key(std::string& k) {
    std::optional<std::string> taken = texts_.Claim();
    const std::string& name = taken ? *taken : k;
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
  impl::LongTexts& texts_;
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
  impl::LongTexts texts;
  Source source(next, texts);
  std::istream in(&source);
  TextPicker picker(key, list, restart, emit, texts);
  try {
    return nlohmann::json::sax_parse(in, &picker, nlohmann::json::input_format_t::json, true, false) &&
           !source.broken();
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

std::optional<JsonObj> StreamObject(const PieceSource& next) {
  impl::LongTexts texts;
  Source source(next, texts);
  std::istream in(&source);
  Document doc(texts);
  try {
    if (!nlohmann::json::sax_parse(in, &doc, nlohmann::json::input_format_t::json, true, false) || source.broken()) {
      return std::nullopt;
    }
  } catch (const std::exception&) {
    return std::nullopt;
  }
  return doc.built.root.AsObject();
}

bool StreamMembers(const PieceSource& next, const std::function<void(std::string, std::string)>& member) {
  impl::LongTexts texts;
  Source source(next, texts);
  std::istream in(&source);
  MemberWriter writer(member, texts);
  try {
    return nlohmann::json::sax_parse(in, &writer, nlohmann::json::input_format_t::json, true, false) &&
           !source.broken();
  } catch (const std::exception&) {
    return false;
  }
}

bool StreamList(const PieceSource& next, std::string_view key, const std::function<void()>& restart,
                const std::function<void(Value)>& element) {
  impl::LongTexts texts;
  Source source(next, texts);
  std::istream in(&source);
  Picker picker(key, restart, element, texts);
  try {
    return nlohmann::json::sax_parse(in, &picker, nlohmann::json::input_format_t::json, true, false) &&
           !source.broken();
  } catch (const std::exception&) {
    return false;
  }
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
