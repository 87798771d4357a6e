// The compact document's storage: its node blocks, its byte store of
// texts and its stream of lines.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>

#include "platform/memory.h"
#include "profile/doc.h"

namespace ob::profile {

namespace {

// Lengths are written in as few bytes as they need, so none begins 0x80 0x00 (128 is 0x80 0x01).
// The pair can therefore stand where a length would and mark a text held in long_.
constexpr char kLongMark[] = {'\x80', '\x00'};

bool LongAt(const std::string& bytes, std::size_t pos) {
  return bytes.compare(pos, 2, kLongMark, 2) == 0;
}

void PutVarint(std::string& out, std::uint64_t v) {
  while (v >= 0x80) {
    out += static_cast<char>((v & 0x7F) | 0x80);
    v >>= 7;
  }
  out += static_cast<char>(v);
}

std::uint64_t GetVarint(const std::string& in, std::size_t& pos) {
  std::uint64_t v = 0;
  for (int shift = 0;; shift += 7) {
    const auto b = static_cast<unsigned char>(in[pos++]);
    v |= static_cast<std::uint64_t>(b & 0x7F) << shift;
    if ((b & 0x80) == 0) return v;
  }
}

// One entry of the line stream: the step in nodes and in lines.
struct LineStep {
  std::uint64_t nodes;
  std::int64_t lines;
};

// A step of exactly one line takes a single varint with its low bit set: 3 nodes and 1 line give
// 7. Other steps clear that bit and add a second varint with the sign folded into its low bit: 5
// lines give 10, -2 lines give 3.
void PutLineStep(std::string& out, LineStep s) {
  if (s.lines == 1) {
    PutVarint(out, s.nodes * 2 + 1);
    return;
  }
  PutVarint(out, s.nodes * 2);
  const auto u = static_cast<std::uint64_t>(s.lines);
  PutVarint(out, s.lines < 0 ? ~(u << 1) : u << 1);
}

LineStep GetLineStep(const std::string& in, std::size_t& pos) {
  const std::uint64_t first = GetVarint(in, pos);
  if ((first & 1) != 0) return {first >> 1, 1};
  const std::uint64_t z = GetVarint(in, pos);
  return {first >> 1, (z & 1) != 0 ? static_cast<std::int64_t>(~(z >> 1)) : static_cast<std::int64_t>(z >> 1)};
}

}  // namespace

// A node holds only the low kValueBits of its offset. Each entry of text_epochs_ is the node at
// which the high part grew by one, so the number of entries up to and including i is the high
// part. Offsets never fall as nodes are added, which keeps the entries sorted for the search.
std::size_t Document::text_offset(std::uint32_t i) const {
  const auto high = static_cast<std::size_t>(std::upper_bound(text_epochs_.begin(), text_epochs_.end(), i) -
                                             text_epochs_.begin());
  return high << kValueBits | value(i);
}

std::string_view Document::text(std::uint32_t i) const {
  const Node& n = at(i);
  if ((n.b[0] & 7) == kShort) {
    return std::string_view(reinterpret_cast<const char*>(n.b + 1), (n.b[0] >> 4) & 3);
  }
  if (kind(i) == Kind::Bool) return value(i) != 0 ? "true" : "false";
  std::size_t pos = text_offset(i);
  if (LongAt(bytes_, pos)) {
    std::uint32_t index = 0;
    std::memcpy(&index, bytes_.data() + pos + 2, sizeof index);
    return long_[index];
  }
  std::size_t len = 0;
  for (int shift = 0;; shift += 7) {
    const auto b = static_cast<unsigned char>(bytes_[pos++]);
    len |= static_cast<std::size_t>(b & 0x7F) << shift;
    if ((b & 0x80) == 0) break;
  }
  return std::string_view(bytes_).substr(pos, len);
}

int Document::line(std::uint32_t i) const {
  std::uint64_t node = 0;
  std::int64_t at_line = 0;
  for (std::size_t pos = 0; pos < lines_.size();) {
    const LineStep s = GetLineStep(lines_, pos);
    if (node + s.nodes > i) break;
    node += s.nodes;
    at_line += s.lines;
  }
  return static_cast<int>(at_line);
}

// Entries hold differences, so the state before this one is kept to let pop_line take it back
// without decoding the stream.
void Document::add_line(std::uint32_t node, int line) {
  undo_at_ = lines_.size();
  undo_node_ = last_line_node_;
  undo_line_ = last_line_;
  undo_valid_ = true;
  PutLineStep(lines_, {std::uint64_t{node} - last_line_node_, std::int64_t{line} - last_line_});
  last_line_node_ = node;
  last_line_ = line;
}

void Document::pop_line(std::uint32_t node) {
  if (lines_.empty() || last_line_node_ != node) return;
  if (!undo_valid_) {
    // Two entries undone in a row: find where the last one starts.
    std::uint64_t at_node = 0;
    std::int64_t at_line = 0;
    for (std::size_t pos = 0; pos < lines_.size();) {
      // Saved before the entry is decoded, so that after the loop these three describe the state
      // ahead of the last entry.
      undo_at_ = pos;
      undo_node_ = static_cast<std::uint32_t>(at_node);
      undo_line_ = at_line;
      const LineStep s = GetLineStep(lines_, pos);
      at_node += s.nodes;
      at_line += s.lines;
    }
  }
  lines_.resize(undo_at_);
  last_line_node_ = undo_node_;
  last_line_ = undo_line_;
  undo_valid_ = false;
}

// A step too large for the node leaves kWide there as a mark, and wide_ takes the target's
// absolute index, not the step.
void Document::set_far(std::uint32_t i, std::uint32_t step, std::uint32_t target) {
  if (step < kWide) {
    set_value(i, step);
    return;
  }
  set_value(i, kWide);
  wide_[i] = target;
}

std::uint32_t Document::wide(std::uint32_t i) const { return wide_.at(i); }

std::uint32_t Document::add(Kind k, int line, std::uint32_t value) {
  if (size_ == kNone - 1) throw std::length_error("the profile is too large to read");
  if (size_ % kBlock == 0) [[unlikely]] {
    void* block = ::operator new(kBlock * sizeof(Node), std::align_val_t{kBlock * sizeof(Node)});
    blocks_.emplace_back(static_cast<Node*>(block));
    platform::PreferHugePages(block, kBlock * sizeof(Node));
  }
  at(size_).b[0] = static_cast<unsigned char>(k);
  if (k == Kind::Alias) {
    set_far(size_, size_ - value, value);
  } else {
    set_value(size_, k == Kind::List || k == Kind::Map ? 0 : value);
  }
  // An entry is written only when the line changes, so a run of nodes on one line costs one entry.
  if (line <= 0 || line >= (1 << 28)) line = 0;
  if (line != last_line_) [[unlikely]] add_line(size_, line);
  return size_++;
}

std::uint32_t Document::add_text(Kind k, int line, std::string_view text) {
  if (text.size() <= kShortMax) {
    // Added as Null to get an index and a line; the tag and the text's bytes then overwrite the
    // node, and the byte store is not touched.
    const std::uint32_t i = add(Kind::Null, line);
    Node& n = at(i);
    n.b[0] = static_cast<unsigned char>(kShort | (k == Kind::Number ? kShortNumber : 0) | text.size() << 4);
    std::memcpy(n.b + 1, text.data(), text.size());
    return i;
  }
  // The 8 bytes leave room for the length in front of the text.
  if (bytes_.size() + text.size() + 8 > kNone) throw std::length_error("the profile is too large to read");
  const std::size_t offset = bytes_.size();
  for (std::size_t len = text.size();; len >>= 7) {
    const bool more = len >= 0x80;
    bytes_ += static_cast<char>((len & 0x7F) | (more ? 0x80 : 0));
    if (!more) break;
  }
  bytes_.append(text);
  return add_stored(k, line, offset);
}

std::uint32_t Document::add_text(Kind k, int line, std::string&& text) {
  if (text.size() < kLongText) return add_text(k, line, std::string_view(text));
  if (bytes_.size() + 8 > kNone) throw std::length_error("the profile is too large to read");
  const std::size_t offset = bytes_.size();
  const auto index = static_cast<std::uint32_t>(long_.size());
  long_.push_back(std::move(text));
  bytes_.append(kLongMark, 2);
  bytes_.append(reinterpret_cast<const char*>(&index), sizeof index);
  return add_stored(k, line, offset);
}

// The epochs are extended before the node is added, so that this node already counts them; an
// offset that has passed several multiples of 1 << kValueBits adds an entry for each. The size is
// checked first, so a node refused for it leaves no epoch behind.
std::uint32_t Document::add_stored(Kind k, int line, std::size_t offset) {
  if (size_ == kNone - 1) throw std::length_error("the profile is too large to read");
  while ((std::size_t{text_epochs_.size()} + 1) << kValueBits <= offset) text_epochs_.push_back(size_);
  return add(k, line, static_cast<std::uint32_t>(offset & kValueMask));
}

void Document::FreeBlock::operator()(Node* p) const {
  ::operator delete(p, std::align_val_t{kBlock * sizeof(Node)});
}

std::size_t Document::held() const {
  // Counts what is filled, not what is reserved; an entry of wide_ counts as its key and its
  // target.
  std::size_t n = std::size_t{size_} * sizeof(Node) + bytes_.size() + lines_.size() +
                  (text_epochs_.size() + 2 * wide_.size()) * sizeof(std::uint32_t);
  for (const std::string& t : long_) n += t.size();
  return n;
}

void Document::reserve_text(std::size_t n) {
  bytes_.reserve(n);
  platform::PreferHugePages(bytes_.data(), bytes_.capacity());
}

void Document::pop() {
  --size_;
  pop_line(size_);
  const Kind k = kind(size_);
  if (k == Kind::List || k == Kind::Map || k == Kind::Alias) wide_.erase(size_);
  if ((k != Kind::Text && k != Kind::Number) || (at(size_).b[0] & 7) == kShort) return;
  // The offset needs the epochs and the mark needs the bytes, so both are read before either is
  // trimmed. Texts are stored in node order, so cutting the store here removes this node's text
  // alone.
  const std::size_t offset = text_offset(size_);
  if (LongAt(bytes_, offset)) long_.pop_back();
  bytes_.resize(offset);
  while (!text_epochs_.empty() && text_epochs_.back() >= size_) text_epochs_.pop_back();
}

}  // namespace ob::profile
