// The JSON form of a profile: record order, empty members left out, four
// spaces per level, the service's escapes.
#include <string>

#include "profile/record_view.h"
#include "util/jsons/quote.h"

namespace ob::profile {

namespace {

using Kind = Document::Kind;

// Written in pieces: the form of a large profile is never held whole.
class Writer {
 public:
  using Sink = std::function<std::expected<void, std::string>(std::string_view)>;
  Writer(const Document& doc, const Sink& sink) : doc_(doc), sink_(sink) {}

  std::expected<void, std::string> result;

  template <Record R>
  void Object(std::uint32_t map, int level) {
    if (!result) return;  // the sink failed: nothing more is written
    const RecordView<R> view(doc_, map);
    out_ += '{';
    bool first = true;
    std::size_t i = 0;
    Fields(Shape<R>(), [&](std::string_view key, const auto& member) {
      const std::uint32_t n = view.member(i++);
      if (Empty(n, member)) return;
      if (!first) out_ += ',';
      first = false;
      NewLine(level + 1);
      Quote(key);
      out_ += ": ";
      Value(n, member, level + 1);
    });
    if (!first) NewLine(level);
    out_ += '}';
    MaybeFlush();
  }

  void MaybeFlush() {
    if (out_.size() >= kPiece) Flush();
  }
  void Flush() {
    if (result && !out_.empty()) result = sink_(out_);
    out_.clear();
  }

 private:
  static constexpr std::size_t kPiece = 64 * 1024;

  bool Null(std::uint32_t n) const { return n == Document::kNone || doc_.kind(n) == Kind::Null; }
  std::uint32_t Whole(std::uint32_t n) const {
    std::uint64_t v = 0;
    for (char c : doc_.text(n)) v = v * 10 + static_cast<std::uint64_t>(c - '0');  // checked when read
    return static_cast<std::uint32_t>(v);
  }

  bool Empty(std::uint32_t n, const std::string&) const { return TextOf(doc_, n).empty(); }
  bool Empty(std::uint32_t n, const std::uint32_t&) const { return Null(n) || Whole(n) == 0; }
  template <class T>
  bool Empty(std::uint32_t n, const List<T>&) const {
    return Null(n) || doc_.next(n) == n + 1;
  }
  template <Record R>
  bool Empty(std::uint32_t n, const std::optional<R>&) const {
    return Null(n);
  }
  // A record held by value (the request part of the secrets) is always
  // written, as {} when it holds nothing.
  template <Record R>
  bool Empty(std::uint32_t, const R&) const {
    return false;
  }

  void Value(std::uint32_t n, const std::string&, int) { Quote(TextOf(doc_, n)); }
  void Value(std::uint32_t n, const std::uint32_t&, int) { out_ += std::to_string(Whole(n)); }
  template <Record R>
  void Value(std::uint32_t n, const std::optional<R>&, int level) {
    if (Null(n)) {
      out_ += "null";  // a null element of a list of records, kept as read
    } else {
      Object<R>(n, level);
    }
  }
  template <Record R>
  void Value(std::uint32_t n, const R&, int level) {
    Object<R>(n, level);
  }
  template <class T>
  void Value(std::uint32_t n, const List<T>&, int level) {
    out_ += '[';
    bool any = false;
    for (std::uint32_t e = n + 1; e < doc_.next(n); e = doc_.next(e)) {
      if (any) out_ += ',';
      any = true;
      NewLine(level + 1);
      Value(doc_.resolve(e), Shape<T>(), level + 1);
      MaybeFlush();
    }
    if (any) NewLine(level);
    out_ += ']';
  }

  void NewLine(int level) {
    out_ += '\n';
    out_.append(static_cast<std::size_t>(level) * 4, ' ');
  }

  // A long text goes out in pieces too.
  void Quote(std::string_view s) { jsons::AppendQuoted(s, out_, kPiece, [this] { MaybeFlush(); }); }

  const Document& doc_;
  const Sink& sink_;
  std::string out_;
};

}  // namespace

std::expected<void, std::string> WriteJson(const Document& doc, const Writer::Sink& sink) {
  Writer w(doc, sink);
  w.Object<Profile>(0, 0);
  w.Flush();
  return w.result;
}

std::string WriteJson(const Document& doc) {
  std::string all;
  (void)WriteJson(doc, [&](std::string_view piece) -> std::expected<void, std::string> {
    all.append(piece);
    return {};
  });
  return all;
}

}  // namespace ob::profile
