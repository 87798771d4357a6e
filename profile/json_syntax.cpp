// Reading a JSON profile text into the compact document, through the JSON
// library's event interface so that repeated keys and their order survive
// and no document of the library's own is ever built.
#include <algorithm>
#include <cstdint>
#include <exception>
#include <istream>
#include <streambuf>
#include <new>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "profile/dialects.h"
#include "profile/repaired_text.h"
#include "profile/syntax.h"

namespace ob::profile {

namespace {

using json = nlohmann::json;
using Kind = Document::Kind;

class Builder : public nlohmann::json_sax<json> {
 public:
  Builder(std::size_t text_size, KeepKey keep) : doc(kJsonDialect), keep_(keep) {
    // A text takes at most three times its room in the file (a byte that
    // is not UTF-8 becomes U+FFFD), its length at most one byte more than
    // that room; reserved pages are not used until they are filled, and the
    // store is never copied as it grows.
    doc.reserve_text(4 * text_size + 64);
  }

  Document doc;
  std::string error;

  bool null() override { return Put(Kind::Null, 0); }
  bool boolean(bool b) override { return Put(Kind::Bool, b ? 1 : 0); }
  bool number_integer(number_integer_t v) override {
    // Only negative numbers arrive here; "-0" keeps its sign so that it is
    // never taken for a whole number.
    return PutText(Kind::Number, v == 0 ? "-0" : std::to_string(v));
  }
  bool number_unsigned(number_unsigned_t v) override { return PutText(Kind::Number, std::to_string(v)); }
  bool number_float(number_float_t, const string_t& s) override { return PutText(Kind::Number, s); }
  // A long text is taken over from the parser, which makes a new buffer for
  // the next one: a copy would double what the longest text costs.
  bool string(string_t& s) override {
    if (Skipped()) return true;
    if (s.size() >= Document::kLongText) {
      doc.add_text(Kind::Text, 0, std::move(s));
    } else {
      doc.add_text(Kind::Text, 0, std::string_view(s));
    }
    return true;
  }
  bool binary(binary_t&) override { return Put(Kind::Null, 0); }  // not produced by JSON text
  bool start_object(std::size_t) override { return Open(Kind::Map); }
  // A member whose key the caller does not keep is left out, its value too.
  bool key(string_t& k) override {
    if (skipping_ > 0) return true;
    if (!keep_(k)) {
      skip_value_ = true;
      return true;
    }
    return PutText(Kind::Text, k);
  }
  bool end_object() override { return Close(); }
  bool start_array(std::size_t) override { return Open(Kind::List); }
  bool end_array() override { return Close(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) override {
    // The library's text begins with its own tag "[json.exception...] ".
    std::string_view what = ex.what();
    if (auto close = what.find("] "); !what.empty() && what.front() == '[' && close != std::string_view::npos)
      what.remove_prefix(close + 2);
    error = "json: " + std::string(what);
    return false;
  }

 private:
  bool Put(Kind k, std::uint32_t value) {
    if (!Skipped()) doc.add(k, 0, value);
    return true;
  }
  bool PutText(Kind k, std::string_view text) {
    if (!Skipped()) doc.add_text(k, 0, text);
    return true;
  }
  bool Open(Kind kind) {
    if (open_.size() + skipping_ >= kMaxJsonDepth) {
      error = "json: the document nests deeper than " + std::to_string(kMaxJsonDepth) + " levels";
      return false;
    }
    if (skipping_ > 0 || skip_value_) {
      skip_value_ = false;
      ++skipping_;
    } else {
      open_.push_back(doc.add(kind, 0));
    }
    return true;
  }
  bool Close() {
    if (skipping_ > 0) {
      --skipping_;
    } else {
      doc.close(open_.back());
      open_.pop_back();
    }
    return true;
  }
  // Whether the value that arrives now is one not kept.
  bool Skipped() {
    if (skipping_ > 0) return true;
    const bool skip = skip_value_;
    skip_value_ = false;
    return skip;
  }

  KeepKey keep_;
  std::vector<std::uint32_t> open_;
  bool skip_value_ = false;     // the next value belongs to a key not kept
  std::size_t skipping_ = 0;    // containers open inside a value not kept
};

// The text as the parser reads it: repaired a piece at a time.
class RepairedStream : public std::streambuf {
 public:
  explicit RepairedStream(std::string_view text) : pieces_(text) {}

 protected:
  int_type underflow() override {
    std::string_view piece = pieces_.Next();
    if (piece.empty()) return traits_type::eof();
    // The parser only reads: the buffer is never written through.
    char* p = const_cast<char*>(piece.data());
    setg(p, p, p + piece.size());
    return traits_type::to_int_type(*p);
  }

 private:
  RepairedText pieces_;
};

}  // namespace

std::expected<Document, std::string> ParseJsonText(std::string_view text, KeepKey keep) try {
  // The parser takes a NUL byte for the end of the input and would accept a
  // profile followed by "\0anything"; JSON has no place for one.
  if (auto nul = text.find('\0'); nul != std::string_view::npos) {
    const std::string_view before = text.substr(0, nul);
    const std::size_t line = 1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
    const std::size_t line_start = before.rfind('\n');
    const std::size_t column = line_start == std::string_view::npos ? nul + 1 : nul - line_start;
    return std::unexpected("json: parse error at line " + std::to_string(line) + ", column " +
                           std::to_string(column) + ": invalid character NUL");
  }
  if (text.size() > kMaxProfileText) return std::unexpected(std::string("json: the profile is larger than 1 GiB"));
  RepairedStream repaired(text);
  std::istream input(&repaired);
  Builder builder(text.size(), keep);
  bool ok = json::sax_parse(input, &builder, json::input_format_t::json, true, false);
  if (!ok) {
    if (builder.error.empty()) builder.error = "json: the text could not be read";
    return std::unexpected(builder.error);
  }
  return std::move(builder.doc);
} catch (const std::bad_alloc&) {
  return std::unexpected(std::string("json: out of memory"));
} catch (const std::exception& e) {
  return std::unexpected(std::string("json: ") + e.what());
}

}  // namespace ob::profile
