// The upstream-service profile: its records, the compact document a profile
// text is read into, the YAML and JSON readers, the validator and the JSON
// form that profile validate writes.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace ob::profile {

// The records say what a profile holds, by type: the document is read by
// their shape (fields.h lists their keys) rather than copied into
// them.

// A list that may be absent: an absent or null list is nullopt, a list written
// as [] is an empty vector. The "required" rule tells the two apart.
template <class T>
using List = std::optional<std::vector<T>>;

// Lists of records keep null elements as nullopt, so that validation can
// report them by index.
template <class T>
using RecordList = List<std::optional<T>>;

using TextList = List<std::string>;

struct TargetUrl {
  std::string Url;
  TextList Path;
};

struct UAA {
  std::string Enable;
  TextList Skip_paths;
};

struct DistributionForwarder {
  std::string Vellum_db_url;
  std::string Vellum_token;
  std::string Openstack_url;
};

struct CertMap {
  std::string Certcrt;
  std::string Certkey;
};

struct HeaderToReplace {
  std::string Name;
  std::string Src;
  std::string Dst;
};

struct DataToReplace {
  std::string Src;
  std::string Dst;
};

struct RequestTransformer {
  RecordList<HeaderToReplace> Header_to_replace;
  TextList Header_to_remove;
  TextList Header_to_add;
};

struct ResponseTransformer {
  RecordList<HeaderToReplace> Header_to_replace;
  TextList Header_to_remove;
  TextList Header_to_add;
  RecordList<DataToReplace> Data_to_replace;
};

// Zero stands for a limit that is not set.
struct RateLimit {
  std::uint32_t Second = 0;
  std::uint32_t Minute = 0;
  std::uint32_t Hour = 0;
};

struct Endpoint {
  std::string Public_dns;
  RecordList<TargetUrl> Target_urls;
  std::optional<UAA> Uaa;
  std::optional<DistributionForwarder> Distribution_forwarder;
  std::optional<CertMap> Cert_map;
  std::optional<RequestTransformer> Request_tranformer;
  std::optional<ResponseTransformer> Response_transformer;
  TextList Exempt_uri;
  std::optional<RateLimit> Rate_limit;
};

struct UserSpaceIdFiled {
  TextList Header;
  TextList Body;
  TextList Cookie;
  TextList Query;
};

struct UserTokenField {
  TextList Cookie;
};

struct Request {
  TextList Header;
  TextList Form;
};

struct Sub {
  std::string Src;
  std::string Dst;
};

struct Response {
  TextList Header;
  RecordList<Sub> Subs;
};

// The request part is held by value: it exists whenever the secrets do.
struct Secrets {
  profile::Request Request;
  std::optional<profile::Response> Response;
};

struct CadfRule {
  std::string Rule;
  std::string Resource;
  std::string Value;
  std::optional<UserSpaceIdFiled> User_space_id_field;
  std::optional<UserTokenField> User_token_field;
  std::optional<profile::Secrets> Secrets;
  std::string Sample_uri;
};

struct Profile {
  std::string Service_name;
  std::string Space_name;
  std::string Org_name;
  std::string Service_provider_project_id;
  std::string Deploy_target;
  std::string Deploy_region;
  RecordList<Endpoint> Endpoints;
  RecordList<CadfRule> Cadf_rules;
};

// The compact form a profile is read into: every node of the document once,
// in one flat list of four-byte entries (a text of up to three bytes held in
// its entry), longer texts in one byte store, and the lines in a stream that
// grows only where a node starts on another line than the node before.
// An alias is an entry naming the node its anchor stands on, so what an
// anchor names is held once, however often it is used. The records above
// are the shape that validation and writing read it by: a later repeat of a
// key overrides an earlier one. Built by ReadYaml and ReadJson (and
// EmptyProfile).
class Document {
 public:
  enum class Kind : std::uint8_t { Null, Text, Number, Bool, List, Map, Alias };
  static constexpr std::uint32_t kNone = 0xFFFFFFFF;

  struct Dialect {
    const char* name;  // "json" or "yaml", the prefix of error texts
    bool fold_keys;    // a key without an exact match matches regardless of case
    Kind whole;        // the node kind that holds a whole number
    const char* text_word;
    const char* map_word;
    const char* list_word;
  };

  explicit Document(const Dialect& d) : dialect_(&d) {}
  Document(Document&&) noexcept = default;
  Document& operator=(Document&&) noexcept = default;

  const Dialect& dialect() const { return *dialect_; }
  std::uint32_t size() const { return size_; }
  Kind kind(std::uint32_t i) const {
    const unsigned char tag = at(i).b[0];
    if ((tag & 7) != kShort) return static_cast<Kind>(tag & 7);
    return (tag & kShortNumber) != 0 ? Kind::Number : Kind::Text;
  }
  // The line where the node starts, 0 when not known (JSON). Looked up from
  // the start of the line stream: for error texts, not for every node.
  int line(std::uint32_t i) const;
  // Text and Number: the text as read; Bool: "true" or "false".
  std::string_view text(std::uint32_t i) const;
  // The node after i's subtree: for a List or Map the end of its members
  // (a Map's members are its keys and values, alternating).
  std::uint32_t next(std::uint32_t i) const {
    Kind k = kind(i);
    if (k != Kind::List && k != Kind::Map) return i + 1;
    const std::uint32_t step = value(i);
    return step == 0 ? 0 : step == kWide ? wide(i) : i + step;
  }
  // The node an alias names; any other node itself.
  std::uint32_t resolve(std::uint32_t i) const {
    if (kind(i) != Kind::Alias) return i;
    const std::uint32_t back = value(i);
    return back == kWide ? wide(i) : i - back;
  }
  // Bytes the nodes, texts and lines take, for checks that nothing is copied.
  std::size_t held() const;

  // Building. Lines that do not fit are stored as unknown; a document past
  // 32-bit offsets throws std::length_error.
  void reserve_text(std::size_t n);
  std::uint32_t add(Kind k, int line, std::uint32_t value = 0);
  std::uint32_t add_text(Kind k, int line, std::string_view text);
  // A long text taken over rather than copied (the JSON parser's buffer).
  std::uint32_t add_text(Kind k, int line, std::string&& text);
  // From this length on a text is worth taking over.
  static constexpr std::size_t kLongText = 64 * 1024;
  // Ends a List or Map at the current size; until then next() is 0.
  void close(std::uint32_t container) { set_far(container, size_ - container, size_); }
  // Takes back the last node added, with its text and line.
  void pop();

 private:
  // The first byte: the kind in the low three bits, and above them the low
  // five bits of the value, whose other 24 bits are the next three bytes:
  // a container's step to next() (0 while open), an alias's step back to
  // the node it names (kWide: the node is in wide_), an offset in bytes_,
  // 0 or 1. Kind code 7 is a short text (or number) held in the entry: its
  // length in bits 4 and 5, its bytes after the first.
  struct Node {
    unsigned char b[4];
  };
  static constexpr unsigned char kShort = 7;
  static constexpr unsigned char kShortNumber = 0x08;
  static constexpr std::size_t kShortMax = 3;
  static constexpr std::uint32_t kValueBits = 29;
  static constexpr std::uint32_t kValueMask = (std::uint32_t{1} << kValueBits) - 1;
  static constexpr std::uint32_t kWide = kValueMask;
  // Nodes per block: 2 MiB, one huge page where the system has them. No
  // block is ever moved or copied.
  static constexpr std::uint32_t kBlock = (2 << 20) / sizeof(Node);
  struct FreeBlock {
    void operator()(Node* p) const;
  };
  Node& at(std::uint32_t i) { return blocks_[i / kBlock].get()[i % kBlock]; }
  const Node& at(std::uint32_t i) const { return blocks_[i / kBlock].get()[i % kBlock]; }
  // On a little-endian machine the four bytes read as one word are the
  // value above the kind.
  std::uint32_t value(std::uint32_t i) const {
    const unsigned char* b = at(i).b;
    if constexpr (std::endian::native == std::endian::little) {
      std::uint32_t w;
      std::memcpy(&w, b, sizeof w);
      return w >> 3;
    }
    return std::uint32_t{b[0]} >> 3 | std::uint32_t{b[1]} << 5 | std::uint32_t{b[2]} << 13 |
           std::uint32_t{b[3]} << 21;
  }
  void set_value(std::uint32_t i, std::uint32_t v) {
    unsigned char* b = at(i).b;
    if constexpr (std::endian::native == std::endian::little) {
      const std::uint32_t w = (b[0] & 7u) | v << 3;
      std::memcpy(b, &w, sizeof w);
      return;
    }
    b[0] = static_cast<unsigned char>((b[0] & 7) | (v & 0x1F) << 3);
    b[1] = static_cast<unsigned char>(v >> 5);
    b[2] = static_cast<unsigned char>(v >> 13);
    b[3] = static_cast<unsigned char>(v >> 21);
  }
  // Where node i's text starts in bytes_: its value holds the low 29 bits,
  // the number of text_epochs_ entries not above i the bits above them.
  std::size_t text_offset(std::uint32_t i) const;
  std::uint32_t add_stored(Kind k, int line, std::size_t offset);
  // A step that does not fit in the node goes to wide_ as the node it leads to.
  void set_far(std::uint32_t i, std::uint32_t step, std::uint32_t target);
  std::uint32_t wide(std::uint32_t i) const;
  // Only for a line other than the last one.
  void add_line(std::uint32_t node, int line);
  void pop_line(std::uint32_t node);

  const Dialect* dialect_;
  std::vector<std::unique_ptr<Node, FreeBlock>> blocks_;
  std::uint32_t size_ = 0;
  // Each text: its length (7 bits a byte, low first), then its bytes; a long
  // text taken over: the bytes 0x80 0x00 (a length never written so), then
  // its index in long_ in four bytes.
  std::string bytes_;
  std::vector<std::string> long_;
  // Texts are added in node order, so their offsets grow with the node:
  // entry k is the first node whose text starts at or beyond (k + 1) << 29.
  std::vector<std::uint32_t> text_epochs_;
  // Containers of more than 2^29 - 2 nodes, and aliases as far from their
  // node: where they lead.
  std::unordered_map<std::uint32_t, std::uint32_t> wide_;
  // Per node whose line differs from the line before (which starts as 0):
  // twice the step in nodes from the last such node, plus one when the
  // line is one more, in 7 bits a byte, low first; without that one the
  // step in lines follows, zigzag-coded the same way.
  std::string lines_;
  std::uint32_t last_line_node_ = 0;
  std::int64_t last_line_ = 0;
  // Undoing the last entry of lines_: where it starts and what it followed
  // (valid until it is undone).
  std::size_t undo_at_ = 0;
  std::uint32_t undo_node_ = 0;
  std::int64_t undo_line_ = 0;
  bool undo_valid_ = false;
};

// Reads the YAML form: keys match exactly, any scalar stands for a text.
// The error names the line and the offending key.
[[nodiscard]] std::expected<Document, std::string> ReadYaml(std::string_view text);

// Reads the JSON form: a key matches its member regardless of letter case
// when no member has exactly that key; texts must be JSON strings. The error
// names the offending key, or the line and column of a syntax error.
[[nodiscard]] std::expected<Document, std::string> ReadJson(std::string_view text);

// A profile with no members (a JSON object without keys): what a file that is
// neither YAML nor JSON stands for, failing every required member.
[[nodiscard]] Document EmptyProfile();

// Calls `line` for every member that fails its rules, in document order.
// Each line reads
// "Key: '<path>' Error:Field validation for '<field>' failed on the '<rule>' tag".
void Validate(const Document& p, const std::function<void(std::string_view)>& line);
// The same lines collected; empty when the profile is valid.
std::vector<std::string> Validate(const Document& p);

// The JSON form: members in record order, empty members left out, four-space
// indentation, no line feed after the closing brace. Handed to `sink` in
// pieces of about 64 KiB; the first error that `sink` returns stops writing.
[[nodiscard]] std::expected<void, std::string> WriteJson(
    const Document& p, const std::function<std::expected<void, std::string>(std::string_view)>& sink);
// The whole JSON form as one text.
std::string WriteJson(const Document& p);

}  // namespace ob::profile
