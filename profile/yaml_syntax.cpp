// The YAML syntax reader: a profile text into the compact document, from
// libyaml's parse events, leaving out the values of keys the caller does not
// keep.
#include <yaml.h>

#include <algorithm>
#include <cstdint>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "profile/alias_meter.h"
#include "profile/anchor_table.h"
#include "profile/dialects.h"
#include "profile/encoding.h"
#include "profile/repaired_text.h"
#include "profile/syntax.h"

namespace ob::profile {

namespace {

// Deepest nesting accepted: a node written inside 498 collections, the
// root counting as one (an empty value that is not written at all is not
// counted). A profile needs a handful of levels, and the checks walk the
// records recursively.
constexpr std::size_t kMaxDepth = 499;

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

using Kind = Document::Kind;

// Builds the document from the events of the first document, one member per
// kind of event. The events go on after the document itself has an error
// (an alias that is refused), so that a syntax error further on is the one
// reported, as the reader of the whole document sees it first.
class TreeBuilder {
 public:
  TreeBuilder(std::size_t text_size, KeepKey keep) : doc(kYamlDialect), keep_(keep), aliases_(text_size) {
    // A text takes at most three times its room in the file (a byte that
    // is not UTF-8 becomes U+FFFD), its length at most one byte more than
    // that room; reserved pages are not used until they are filled, and the
    // store is never copied as it grows.
    doc.reserve_text(4 * text_size + 64);
  }

  Document doc;
  std::string error;  // about the document, once the whole text has been read
  bool done = false;
  std::string fatal;  // a reading error, after "yaml: "

  // False with `fatal` set when reading must stop.
  bool Take(const yaml_event_t& e) {
    switch (e.type) {
      case YAML_SCALAR_EVENT: return Scalar(e);
      case YAML_ALIAS_EVENT: return Alias(e);
      case YAML_SEQUENCE_START_EVENT: return CollectionStart(e, true, e.data.sequence_start.anchor);
      case YAML_MAPPING_START_EVENT: return CollectionStart(e, false, e.data.mapping_start.anchor);
      case YAML_SEQUENCE_END_EVENT:
      case YAML_MAPPING_END_EVENT: CollectionEnd(); return true;
      // Only the first document counts, but what follows it must be the
      // start of another: text that the end of the root node left over
      // ("  a: 1\nb: 2") is an error, not silently dropped.
      case YAML_DOCUMENT_END_EVENT: ended_ = true; return true;
      case YAML_DOCUMENT_START_EVENT: done = ended_; return true;
      case YAML_STREAM_END_EVENT: done = true; return true;
      default: return true;
    }
  }

 private:
  // An open collection. One that is not kept lies inside the value of a key
  // that is not kept: only its anchored parts are kept, as the elements of a
  // list put in that value's place, so that aliases can name them.
  struct Frame {
    std::uint32_t node = Document::kNone;  // kNone: not kept
    bool map = false;
    bool at_value = false;    // a mapping: the next node is a value
    bool skip_value = false;  // a mapping: that value belongs to a key not kept
    std::size_t region = 0;   // not kept: the value not kept it lies in (regions_)
    bool region_top = false;  // not kept: it is that value itself
  };
  struct Region {
    std::uint32_t key;                        // the key not kept
    std::uint32_t list = Document::kNone;     // the list of anchored parts, once there is one
  };

  static int Line(const yaml_event_t& e) { return static_cast<int>(e.start_mark.line) + 1; }

  bool Scalar(const yaml_event_t& e) {
    const auto& s = e.data.scalar;
    const bool unwritten = s.length == 0 && s.anchor == nullptr && s.tag == nullptr && s.plain_implicit &&
                           e.start_mark.index == e.end_mark.index;
    if (!unwritten && !Deep(e.start_mark)) return false;
    if (!error.empty()) {
      SetAnchor(s.anchor);
      return true;
    }
    const bool keep = Place(s.anchor != nullptr, false);
    SetAnchor(s.anchor);
    if (keep) {
      std::string_view value(reinterpret_cast<const char*>(s.value), s.length);
      // An untagged plain scalar that spells null, or an empty node.
      if (s.plain_implicit && s.style == YAML_PLAIN_SCALAR_STYLE &&
          (value.empty() || value == "~" || value == "null" || value == "Null" || value == "NULL")) {
        doc.add(Kind::Null, Line(e));
      } else {
        doc.add_text(Kind::Text, Line(e), value);
      }
    }
    Completed(keep && s.anchor == nullptr);
    return true;
  }

  bool Alias(const yaml_event_t& e) {
    if (!Deep(e.start_mark)) return false;
    std::string_view name(reinterpret_cast<const char*>(e.data.alias.anchor));
    const std::uint32_t target = anchors_.Get(name, Document::kNone);
    if (target == Document::kNone) {
      fatal = At(e.start_mark) + "the referenced anchor is not defined";
      return false;
    }
    if (!error.empty()) return true;
    const Kind k = doc.kind(target);
    if ((k == Kind::List || k == Kind::Map) && doc.next(target) == 0) {
      error = "yaml: line " + std::to_string(Line(e)) + ": an alias refers to a node that encloses it";
      return true;
    }
    // Charged also where the alias is not kept, as the document it stands
    // in expands by it all the same.
    if (!aliases_.Charge(doc, target)) {
      error = "yaml: line " + std::to_string(Line(e)) + ": aliases expand the document too much";
      return true;
    }
    if (Place(false, false)) doc.add(Kind::Alias, Line(e), target);
    Completed(false);
    return true;
  }

  bool CollectionStart(const yaml_event_t& e, bool list, const yaml_char_t* anchor) {
    if (!Deep(e.start_mark)) return false;
    ++depth_;
    if (!error.empty()) {
      SetAnchor(anchor);
      return true;
    }
    const bool keep = Place(anchor != nullptr, true);
    SetAnchor(anchor);
    Frame f{.node = Document::kNone, .map = !list};
    if (keep) {
      f.node = doc.add(list ? Kind::List : Kind::Map, Line(e));
    } else {
      f.region = starts_region_ ? regions_.size() - 1 : open_.back().region;
      f.region_top = starts_region_;
    }
    starts_region_ = false;
    open_.push_back(f);
    return true;
  }

  void CollectionEnd() {
    --depth_;
    if (!error.empty() || open_.empty()) return;
    const Frame f = open_.back();
    open_.pop_back();
    if (f.node != Document::kNone) {
      doc.close(f.node);
    } else if (f.region_top) {
      // The value not kept: its anchored parts, or nothing at all, and
      // then not its key either.
      if (regions_.back().list != Document::kNone) {
        doc.close(regions_.back().list);
      } else {
        doc.pop();
      }
      regions_.pop_back();
    }
    Completed(false);
  }

  bool Deep(const yaml_mark_t& m) {
    if (depth_ + 1 <= kMaxDepth) return true;
    fatal = At(m) + "the document nests too deeply";
    return false;
  }

  // Whether the node that starts now is kept. A node is dropped when it
  // lies inside a value not kept, or is itself the value of a key not kept,
  // unless an anchor stands on it; a scalar or alias dropped in that place
  // takes its key with it.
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
    top.skip_value = plain_text && doc.kind(key) == Kind::Text && !keep_(doc.text(key));
  }

  // An anchor names the node from where it stands: an alias inside that
  // node finds it still open, and a later anchor of the same name takes the
  // name over for the aliases after it. Names are kept after an error too,
  // so that an alias further on is not taken for one without an anchor.
  void SetAnchor(const yaml_char_t* anchor) {
    if (anchor != nullptr) anchors_.Set(reinterpret_cast<const char*>(anchor), doc.size());
  }

  KeepKey keep_;
  std::vector<Frame> open_;      // the collections not yet ended
  std::vector<Region> regions_;  // the values not kept that are open
  bool starts_region_ = false;   // the collection that starts now is a value not kept
  std::size_t depth_ = 0;        // collections open, also after an error
  bool ended_ = false;           // the first document has ended
  AnchorTable anchors_;
  AliasMeter aliases_;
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

std::expected<Document, std::string> ParseYamlText(std::string_view text, KeepKey keep) try {
  if (text.size() > kMaxProfileText) return std::unexpected(std::string("yaml: the profile is larger than 1 GiB"));
  std::string storage;
  std::string_view source = AsUtf8(text, storage);
  Parser parser;
  if (!parser.ok) return std::unexpected(std::string("yaml: out of memory"));
  // No encoding is set: the parser then skips a byte order mark.
  RepairedInput input(source);
  yaml_parser_set_input(&parser.p, RepairedInput::Read, &input);
  TreeBuilder builder(text.size(), keep);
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
