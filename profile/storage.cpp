// The compact document's storage: its node blocks and its byte store of
// texts.
#include <cstdint>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>

#include "platform/memory.h"
#include "profile/doc.h"

namespace ob::profile {

namespace {

constexpr char kLongMark[] = {'\x80', '\x00'};

bool LongAt(const std::string& bytes, std::size_t pos) {
  return bytes.compare(pos, 2, kLongMark, 2) == 0;
}

}  // namespace

std::string_view Document::text(std::uint32_t i) const {
  const Node& n = at(i);
  if (kind(i) == Kind::Bool) return n.value != 0 ? "true" : "false";
  if (LongAt(bytes_, n.value)) {
    std::uint32_t index = 0;
    std::memcpy(&index, bytes_.data() + n.value + 2, sizeof index);
    return long_[index];
  }
  std::size_t pos = n.value, len = 0;
  for (int shift = 0;; shift += 7) {
    const auto b = static_cast<unsigned char>(bytes_[pos++]);
    len |= static_cast<std::size_t>(b & 0x7F) << shift;
    if ((b & 0x80) == 0) break;
  }
  return std::string_view(bytes_).substr(pos, len);
}

std::uint32_t Document::add(Kind k, int line, std::uint32_t value) {
  if (size_ == kNone - 1) throw std::length_error("the profile is too large to read");
  if (size_ % kBlock == 0) {
    void* block = ::operator new(kBlock * sizeof(Node), std::align_val_t{kBlock * sizeof(Node)});
    blocks_.emplace_back(static_cast<Node*>(block));
    platform::PreferHugePages(block, kBlock * sizeof(Node));
  }
  const std::uint32_t head_line = line > 0 && line < (1 << 28) ? static_cast<std::uint32_t>(line) : 0;
  at(size_) = Node{static_cast<std::uint32_t>(k) | head_line << 3, value};
  return size_++;
}

std::uint32_t Document::add_text(Kind k, int line, std::string_view text) {
  if (bytes_.size() + text.size() + 8 > kNone) throw std::length_error("the profile is too large to read");
  const auto offset = static_cast<std::uint32_t>(bytes_.size());
  for (std::size_t len = text.size();; len >>= 7) {
    const bool more = len >= 0x80;
    bytes_ += static_cast<char>((len & 0x7F) | (more ? 0x80 : 0));
    if (!more) break;
  }
  bytes_.append(text);
  return add(k, line, offset);
}

std::uint32_t Document::add_text(Kind k, int line, std::string&& text) {
  if (text.size() < kLongText) return add_text(k, line, std::string_view(text));
  if (bytes_.size() + 8 > kNone) throw std::length_error("the profile is too large to read");
  const auto offset = static_cast<std::uint32_t>(bytes_.size());
  const auto index = static_cast<std::uint32_t>(long_.size());
  long_.push_back(std::move(text));
  bytes_.append(kLongMark, 2);
  bytes_.append(reinterpret_cast<const char*>(&index), sizeof index);
  return add(k, line, offset);
}

void Document::FreeBlock::operator()(Node* p) const {
  ::operator delete(p, std::align_val_t{kBlock * sizeof(Node)});
}

std::size_t Document::held() const {
  std::size_t n = std::size_t{size_} * sizeof(Node) + bytes_.size();
  for (const std::string& t : long_) n += t.size();
  return n;
}

void Document::reserve_text(std::size_t n) {
  bytes_.reserve(n);
  platform::PreferHugePages(bytes_.data(), bytes_.capacity());
}

void Document::pop() {
  --size_;
  const Kind k = kind(size_);
  if (k != Kind::Text && k != Kind::Number) return;
  if (LongAt(bytes_, at(size_).value)) long_.pop_back();
  bytes_.resize(at(size_).value);
}

}  // namespace ob::profile
