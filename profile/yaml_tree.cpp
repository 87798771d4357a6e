// Reading a YAML profile text into the syntax tree, from libyaml's parse
// events.
#include <yaml.h>

#include <cstdint>
#include <new>
#include <string>
#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

#include "profile/tree.h"
#include "util/jsons/utf8.h"

namespace ob::profile {

namespace {

// Deepest nesting accepted: a node written inside 498 collections, the
// root counting as one (an empty value that is not written at all is not
// counted). A profile needs a handful of levels, and the checks walk the
// records recursively.
constexpr std::size_t kMaxDepth = 499;

// A UTF-16 or UTF-32 text (`unit` bytes per code unit) in UTF-8, a lone
// surrogate, a value beyond U+10FFFF or a trailing partial unit read as
// U+FFFD.
std::string FromWide(std::string_view text, std::size_t unit, bool big_endian) {
  auto at = [&](std::size_t i) -> std::uint32_t {
    std::uint32_t v = 0;
    for (std::size_t k = 0; k < unit; ++k) {
      std::uint32_t b = static_cast<unsigned char>(text[i + (big_endian ? k : unit - 1 - k)]);
      v = v << 8 | b;
    }
    return v;
  };
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  for (; i + unit <= text.size(); i += unit) {
    std::uint32_t c = at(i);
    if (unit == 2 && c >= 0xD800 && c <= 0xDBFF && i + 4 <= text.size()) {
      std::uint32_t low = at(i + 2);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        jsons::AppendUtf8(out, 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00));
        i += 2;
        continue;
      }
    }
    bool valid = c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF);
    jsons::AppendUtf8(out, valid ? c : 0xFFFD);
  }
  if (i < text.size()) jsons::AppendUtf8(out, 0xFFFD);
  return out;
}

// The text in UTF-8 for the parser, which refuses anything else: UTF-16 and
// UTF-32 (told by their byte order mark, or by the zero bytes around a first
// ASCII character) are converted, into well-formed UTF-8; any other text is
// taken as UTF-8 and repaired as it is read (RepairedText).
std::string_view Utf8Text(std::string_view text, std::string& storage) {
  auto starts = [&](std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; };
  auto zero = [&](std::size_t i) { return i < text.size() && text[i] == '\0'; };
  auto nonzero = [&](std::size_t i) { return i < text.size() && text[i] != '\0'; };
  using namespace std::string_view_literals;
  if (starts("\0\0\xFE\xFF"sv) || (zero(0) && zero(1) && zero(2) && nonzero(3))) {
    storage = FromWide(text.substr(starts("\0\0\xFE\xFF"sv) ? 4 : 0), 4, true);
    return storage;
  }
  if (starts("\xFF\xFE\0\0"sv) || (nonzero(0) && zero(1) && zero(2) && zero(3))) {
    storage = FromWide(text.substr(starts("\xFF\xFE\0\0"sv) ? 4 : 0), 4, false);
    return storage;
  }
  if (starts("\xFE\xFF"sv) || (zero(0) && nonzero(1))) {
    storage = FromWide(text.substr(starts("\xFE\xFF"sv) ? 2 : 0), 2, true);
    return storage;
  }
  if (starts("\xFF\xFE"sv) || (nonzero(0) && zero(1))) {
    storage = FromWide(text.substr(starts("\xFF\xFE"sv) ? 2 : 0), 2, false);
    return storage;
  }
  return text;
}

using Kind = Document::Kind;

// Nodes plus text bytes of what node n expands to, every alias inside it
// counted as what it names: the measure of what an alias adds to the
// document. Counting stops once it passes `limit`.
std::uint64_t Units(const Document& doc, std::uint32_t n, std::uint64_t limit) {
  std::uint64_t units = 0;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> todo{{n, doc.next(n)}};
  while (!todo.empty() && units <= limit) {
    auto& [at, end] = todo.back();
    if (at >= end) {
      todo.pop_back();
      continue;
    }
    const std::uint32_t i = at++;
    if (doc.kind(i) == Kind::Alias) {
      const std::uint32_t target = doc.resolve(i);
      todo.emplace_back(target, doc.next(target));
      continue;
    }
    units += 1;
    if (doc.kind(i) == Kind::Text) units += doc.text(i).size();
  }
  return units;
}

// Anchor names and the nodes they stand on. An open-addressing table over
// the names, so that a document of many anchors costs a few bytes for each.
class Anchors {
 public:
  // A later anchor of the same name takes the name over.
  void Set(std::string_view name, std::uint32_t node) {
    if (2 * (entries_.size() + 1) > slots_.size()) Grow();
    std::uint32_t& slot = slots_[Find(name, slots_)];
    if (slot != 0) {
      entries_[slot - 1].node = node;
      return;
    }
    entries_.push_back(Entry{static_cast<std::uint32_t>(names_.size()), static_cast<std::uint32_t>(name.size()), node});
    names_.append(name);
    slot = static_cast<std::uint32_t>(entries_.size());
  }
  // The node the name stands on, or kNone.
  std::uint32_t Get(std::string_view name) const {
    if (slots_.empty()) return Document::kNone;
    const std::uint32_t slot = slots_[Find(name, slots_)];
    return slot == 0 ? Document::kNone : entries_[slot - 1].node;
  }

 private:
  struct Entry {
    std::uint32_t name, length, node;  // the name's place in names_
  };
  std::string_view Name(std::uint32_t slot) const {
    const Entry& e = entries_[slot - 1];
    return std::string_view(names_).substr(e.name, e.length);
  }
  // The slot that holds the name, or the empty one where it would go.
  std::size_t Find(std::string_view name, const std::vector<std::uint32_t>& slots) const {
    const std::size_t mask = slots.size() - 1;
    std::size_t i = std::hash<std::string_view>{}(name) & mask;
    while (slots[i] != 0 && Name(slots[i]) != name) i = (i + 1) & mask;
    return i;
  }
  void Grow() {
    std::vector<std::uint32_t> bigger(std::max<std::size_t>(16, 2 * slots_.size()), 0);
    for (std::uint32_t e = 1; e <= entries_.size(); ++e) bigger[Find(Name(e), bigger)] = e;
    slots_ = std::move(bigger);
  }

  std::vector<std::uint32_t> slots_;  // entry index plus one, 0 for an empty slot
  std::vector<Entry> entries_;
  std::string names_;
};

std::string At(std::size_t line, std::size_t column) {
  return "line " + std::to_string(line + 1) + ", column " + std::to_string(column + 1) + ": ";
}
std::string At(const yaml_mark_t& m) { return At(m.line, m.column); }

// The place of a byte of the repaired text, counted as the parser counts:
// lines end at LF, CR or CR LF; columns count characters.
std::string AtOffset(std::string_view source, std::size_t offset) {
  std::size_t line = 0, column = 0, i = 0;
  bool cr = false;  // the byte before was a CR: a line break unless an LF follows
  auto resolve = [&](bool lf_follows) {
    if (lf_follows) {
      ++column;
    } else {
      ++line;
      column = 0;
    }
    cr = false;
  };
  RepairedText pieces(source);
  for (std::string_view piece; (i < offset || cr) && !(piece = pieces.Next()).empty();) {
    for (char c : piece) {
      if (cr) resolve(c == '\n');
      if (i >= offset) break;
      if (c == '\n') {
        ++line;
        column = 0;
      } else if (c == '\r') {
        cr = true;
      } else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
        ++column;
      }
      ++i;
    }
  }
  if (cr) resolve(false);
  return At(line, column);
}

// Feeds the parser the repaired text a piece at a time.
struct RepairedInput {
  explicit RepairedInput(std::string_view source) : pieces(source) {}
  RepairedText pieces;
  std::string_view rest;  // of the current piece

  static int Read(void* data, unsigned char* buffer, std::size_t size, std::size_t* size_read) {
    auto* in = static_cast<RepairedInput*>(data);
    if (in->rest.empty()) in->rest = in->pieces.Next();
    const std::size_t n = std::min(size, in->rest.size());
    std::copy_n(in->rest.data(), n, buffer);
    in->rest.remove_prefix(n);
    *size_read = n;  // 0 at the end
    return 1;
  }
};

// Builds the document from the events of the first document. The events go
// on after the document itself has an error (an alias that is refused), so
// that a syntax error further on is the one reported, as the reader of the
// whole document sees it first.
class TreeBuilder {
 public:
  // Aliases let a small text name the same subtree again and again; what
  // they add to the document, counted as nodes and text bytes, is capped at
  // twice the text's size (plus a margin), far more than any real reuse of
  // an anchor needs, so that a few lines of text cannot expand into
  // gigabytes when the document is checked and written. What an anchor
  // names is held once; only aliases count.
  explicit TreeBuilder(std::size_t text_size) : doc(kYamlDialect), alias_budget_(2 * text_size + 65536) {
    // A text takes at most three times its room in the file (a byte that
    // is not UTF-8 becomes U+FFFD), its length at most one byte more than
    // that room; reserved pages are not used until they are filled, and the
    // store is never copied as it grows.
    doc.reserve_text(4 * text_size + 64);
  }

  Document doc;
  std::string error;  // about the document, once the whole text has been read

  // False with `fatal` set when reading must stop.
  bool Take(const yaml_event_t& e) {
    const yaml_mark_t& m = e.start_mark;
    const int line = static_cast<int>(m.line) + 1;
    switch (e.type) {
      case YAML_SCALAR_EVENT: {
        const auto& s = e.data.scalar;
        const bool unwritten = s.length == 0 && s.anchor == nullptr && s.tag == nullptr && s.plain_implicit &&
                               e.start_mark.index == e.end_mark.index;
        if (!unwritten && !Deep(m)) return false;
        if (!error.empty()) return Register(s.anchor);
        const bool keep = Place(s.anchor != nullptr, false);
        Register(s.anchor);
        if (keep) {
          std::string_view value(reinterpret_cast<const char*>(s.value), s.length);
          // An untagged plain scalar that spells null, or an empty node.
          if (s.plain_implicit && s.style == YAML_PLAIN_SCALAR_STYLE &&
              (value.empty() || value == "~" || value == "null" || value == "Null" || value == "NULL")) {
            doc.add(Kind::Null, line);
          } else {
            doc.add_text(Kind::Text, line, value);
          }
        }
        Completed(keep && s.anchor == nullptr);
        return true;
      }
      case YAML_ALIAS_EVENT: {
        if (!Deep(m)) return false;
        std::string_view name(reinterpret_cast<const char*>(e.data.alias.anchor));
        const std::uint32_t target = anchors_.Get(name);
        if (target == Document::kNone) {
          fatal = At(m) + "the referenced anchor is not defined";
          return false;
        }
        if (!error.empty()) return true;
        const Kind k = doc.kind(target);
        if ((k == Kind::List || k == Kind::Map) && doc.next(target) == 0) {
          error = "yaml: line " + std::to_string(line) + ": an alias refers to a node that encloses it";
          return true;
        }
        // Charged also where the alias is not kept, as the document it
        // stands in expands by it all the same.
        const std::uint64_t units = Units(doc, target, alias_budget_);
        if (units > alias_budget_) {
          error = "yaml: line " + std::to_string(line) + ": aliases expand the document too much";
          return true;
        }
        alias_budget_ -= units;
        if (Place(false, false)) doc.add(Kind::Alias, line, target);
        Completed(false);
        return true;
      }
      case YAML_SEQUENCE_START_EVENT:
      case YAML_MAPPING_START_EVENT: {
        if (!Deep(m)) return false;
        const bool list = e.type == YAML_SEQUENCE_START_EVENT;
        const yaml_char_t* anchor = list ? e.data.sequence_start.anchor : e.data.mapping_start.anchor;
        ++depth_;
        if (!error.empty()) return Register(anchor);
        const bool keep = Place(anchor != nullptr, true);
        Register(anchor);
        Frame f{.node = Document::kNone, .map = !list};
        if (keep) {
          f.node = doc.add(list ? Kind::List : Kind::Map, line);
        } else {
          f.region = starts_region_ ? regions_.size() - 1 : open_.back().region;
          f.region_top = starts_region_;
        }
        starts_region_ = false;
        open_.push_back(f);
        return true;
      }
      case YAML_SEQUENCE_END_EVENT:
      case YAML_MAPPING_END_EVENT:
        --depth_;
        if (error.empty() && !open_.empty()) {
          const Frame f = open_.back();
          open_.pop_back();
          if (f.node != Document::kNone) {
            doc.close(f.node);
          } else if (f.region_top) {
            // The value not kept: its anchored parts, or nothing at all,
            // and then not its key either.
            if (regions_.back().list != Document::kNone) {
              doc.close(regions_.back().list);
            } else {
              doc.pop();
            }
            regions_.pop_back();
          }
          Completed(false);
        }
        return true;
      // Only the first document counts, but what follows it must be the
      // start of another: text that the end of the root node left over
      // ("  a: 1\nb: 2") is an error, not silently dropped.
      case YAML_DOCUMENT_END_EVENT:
        ended_ = true;
        return true;
      case YAML_DOCUMENT_START_EVENT:
        done = ended_;
        return true;
      case YAML_STREAM_END_EVENT:
        done = true;
        return true;
      default:
        return true;
    }
  }

  bool done = false;
  std::string fatal;  // a reading error, after "yaml: "

 private:
  // An open collection. One that is not kept lies inside the value of a key
  // that names no member: only its anchored parts are kept, as the elements
  // of a list put in that value's place, so that aliases can name them.
  struct Frame {
    std::uint32_t node = Document::kNone;  // kNone: not kept
    bool map = false;
    bool at_value = false;    // a mapping: the next node is a value
    bool skip_value = false;  // a mapping: that value belongs to a key naming no member
    std::size_t region = 0;   // not kept: the value not kept it lies in (regions_)
    bool region_top = false;  // not kept: it is that value itself
  };
  struct Region {
    std::uint32_t key;                        // the key naming no member
    std::uint32_t list = Document::kNone;     // the list of anchored parts, once there is one
  };

  bool Deep(const yaml_mark_t& m) {
    if (depth_ + 1 <= kMaxDepth) return true;
    fatal = At(m) + "the document nests too deeply";
    return false;
  }

  // Whether the node that starts now is kept. A node is dropped when it
  // lies inside a value not kept, or is itself the value of a key naming no
  // member, unless an anchor stands on it; a scalar or alias dropped in
  // that place takes its key with it.
  bool Place(bool anchored, bool collection) {
    if (open_.empty()) return true;
    Frame& top = open_.back();
    if (top.node == Document::kNone) {
      if (!anchored) return false;
      Region& r = regions_[top.region];
      if (r.list == Document::kNone) r.list = doc.add(Kind::List, 0);
      return true;
    }
    if (!(top.map && top.at_value && top.skip_value) || anchored) return true;
    if (collection) {
      regions_.push_back(Region{doc.size() - 1});
      starts_region_ = true;
    } else {
      doc.pop();
    }
    return false;
  }

  // After a node: a mapping that is kept knows whether a key or a value
  // comes next, and whether that value is kept. `plain_text` tells that
  // the node was kept as a text without an anchor.
  void Completed(bool plain_text) {
    if (open_.empty()) return;
    Frame& top = open_.back();
    if (!top.map || top.node == Document::kNone) return;
    if (top.at_value) {
      top.at_value = top.skip_value = false;
      return;
    }
    top.at_value = true;
    const std::uint32_t key = doc.size() - 1;
    top.skip_value = plain_text && doc.kind(key) == Kind::Text && !NamesAMember(kYamlDialect, doc.text(key));
  }

  // An anchor names the node from where it stands: an alias inside that
  // node finds it still open, and a later anchor of the same name takes the
  // name over for the aliases after it. Names are kept after an error too,
  // so that an alias further on is not taken for one without an anchor.
  bool Register(const yaml_char_t* anchor) {
    if (anchor != nullptr) anchors_.Set(reinterpret_cast<const char*>(anchor), doc.size());
    return true;
  }

  std::vector<Frame> open_;      // the collections not yet ended
  std::vector<Region> regions_;  // the values not kept that are open
  bool starts_region_ = false;   // the collection that starts now is a value not kept
  std::size_t depth_ = 0;        // collections open, also after an error
  bool ended_ = false;           // the first document has ended
  Anchors anchors_;
  std::uint64_t alias_budget_;
};

// The parser, freed on every path.
struct Parser {
  yaml_parser_t p;
  bool ok;
  Parser() : ok(yaml_parser_initialize(&p) != 0) {}
  ~Parser() {
    if (ok) yaml_parser_delete(&p);
  }
  Parser(const Parser&) = delete;
  Parser& operator=(const Parser&) = delete;
};

// One event, freed on every path.
struct Event {
  yaml_event_t e;
  bool filled = false;
  Event() = default;
  ~Event() {
    if (filled) yaml_event_delete(&e);
  }
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;
};

}  // namespace

std::expected<Document, std::string> ParseYamlTree(std::string_view text) try {
  if (text.size() > kMaxProfileText) return std::unexpected(std::string("yaml: the profile is larger than 1 GiB"));
  std::string storage;
  std::string_view source = Utf8Text(text, storage);
  Parser parser;
  if (!parser.ok) return std::unexpected(std::string("yaml: out of memory"));
  // No encoding is set: the parser then skips a byte order mark.
  RepairedInput input(source);
  yaml_parser_set_input(&parser.p, RepairedInput::Read, &input);
  TreeBuilder builder(text.size());
  while (!builder.done) {
    Event event;
    if (!yaml_parser_parse(&parser.p, &event.e)) {
      const yaml_parser_t& p = parser.p;
      if (p.error == YAML_MEMORY_ERROR) return std::unexpected(std::string("yaml: out of memory"));
      std::string problem = p.problem != nullptr ? p.problem : "the text could not be read";
      if (p.error == YAML_READER_ERROR) return std::unexpected("yaml: " + AtOffset(source, p.problem_offset) + problem);
      // "while scanning a quoted scalar" and the like: where the construct
      // that the problem breaks began, often far above the problem itself.
      if (p.context != nullptr)
        problem += std::string(" (") + p.context + " from line " + std::to_string(p.context_mark.line + 1) + ")";
      return std::unexpected("yaml: " + At(p.problem_mark) + problem);
    }
    event.filled = true;
    if (!builder.Take(event.e)) return std::unexpected("yaml: " + builder.fatal);
  }
  if (!builder.error.empty()) return std::unexpected(builder.error);
  // An empty text, or one of comments only, is one null node.
  if (builder.doc.size() == 0) builder.doc.add(Kind::Null, 0);
  return std::move(builder.doc);
} catch (const std::bad_alloc&) {
  return std::unexpected(std::string("yaml: out of memory"));
} catch (const std::length_error& e) {
  return std::unexpected(std::string("yaml: ") + e.what());
}

}  // namespace ob::profile
