// The gob decoder: reads length-prefixed messages, records the type
// definitions the peer sends, and decodes values by following them. Every
// count is checked against the bytes present, and nesting is bounded.
#include <bit>
#include <cstring>

#include "shell/host/gob.h"
#include "shell/host/gob_wire.h"

namespace ob::gob {

namespace wire {

// Turns a byte stream into Value trees in three layers. Decoder::ReadMessage gathers one message
// into message_, and DecodeNext reads its leading type id, then either records a definition in
// types_ or decodes a value. For the value a Parser walks the type's definition and pulls numbers
// and bytes from a Reader, which only moves forward, so the parts must be read in exactly the
// order they were written. The table of types outlives the messages, so a definition received once
// serves every later value on the stream.
std::expected<std::uint64_t, std::string> Reader::Uint() {
  if (rest_.empty()) return std::unexpected("the data ends inside a value");
  const auto first = static_cast<unsigned char>(rest_.front());
  rest_.remove_prefix(1);
  if (first < 0x80) return first;
  // The first byte is a negated count: 0xFE gives 256 - 254 = 2, so FE 01 00 reads as 256.
  const std::size_t n = 256 - first;
  if (n > 8) return std::unexpected("a number longer than 8 bytes");
  if (rest_.size() < n) return std::unexpected("the data ends inside a number");
  std::uint64_t v = 0;
  for (std::size_t i = 0; i < n; ++i) v = (v << 8) | static_cast<unsigned char>(rest_[i]);
  rest_.remove_prefix(n);
  return v;
}

// Undoes AppendInt: bit 0 chooses whether the remaining bits are complemented. 6 gives 3, and 5
// gives ~2 = -3. After the shift at most 63 bits are left, so the cast to a signed number cannot
// overflow.
std::expected<std::int64_t, std::string> Reader::Int() {
  auto u = Uint();
  if (!u) return std::unexpected(u.error());
  const auto half = static_cast<std::int64_t>(*u >> 1);
  return (*u & 1) ? ~half : half;
}

std::expected<std::int64_t, std::string> Reader::TypeId() {
  auto id = Int();
  if (!id) return id;
  // Type ids are 32-bit in Go; anything wider is garbage
  // (and negating it could overflow).
  if (*id < -0x7fffffffLL || *id > 0x7fffffffLL) return std::unexpected("a type id out of range");
  return id;
}

// Reads how many items follow, where each takes at least min_size bytes. Dividing the bytes left
// avoids the overflow that multiplying the count could cause: with 7 bytes left and a minimum of
// 2, at most 3 items are accepted. Callers reserve memory from the result, so the check must come
// first.
std::expected<std::size_t, std::string> Reader::Count(std::size_t min_size) {
  auto n = Uint();
  if (!n) return std::unexpected(n.error());
  if (*n > rest_.size() / min_size) {
    return std::unexpected("a count of " + std::to_string(*n) + " exceeds the " +
                           std::to_string(rest_.size()) + " bytes left");
  }
  return static_cast<std::size_t>(*n);
}

// The view points into the message being read and copies nothing, so a caller that keeps the text
// must copy it before the next message replaces the buffer.
std::expected<std::string_view, std::string> Reader::Bytes() {
  auto n = Count(1);
  if (!n) return std::unexpected(n.error());
  std::string_view b = rest_.substr(0, *n);
  rest_.remove_prefix(*n);
  return b;
}

// Takes the full 64-bit number and compares it before narrowing, so a huge length is refused
// instead of being cut down to a small one.
std::expected<void, std::string> Reader::Skip(std::uint64_t n) {
  if (n > rest_.size()) return std::unexpected("the data ends inside a value");
  rest_.remove_prefix(static_cast<std::size_t>(n));
  return {};
}

namespace {

using Got = std::expected<Value, std::string>;

// Decodes one value by recursion: Field handles any type, and Struct, Elements and the map case
// call it again one level deeper. The type table is held by a mutable reference because an
// interface value can add definitions midway.
class Parser {
 public:
  Parser(Types& types, Reader& in) : types_(types), in_(in) {}

  Got Field(std::int64_t type, int depth) {
    // A type may refer to itself, so the depth of a value is set by the data and not by its type;
    // this check bounds the recursion.
    if (depth > kMaxDepth) return std::unexpected("the value is nested too deeply");
    if (++values_ > kMaxValues) return std::unexpected("the value has too many elements");
    // The ids inside a definition are first looked up here, when a value needs them. That lets a
    // definition arrive before the types it refers to.
    const TypeDef* def = types_.Find(type);
    if (!def) return std::unexpected("type id " + std::to_string(type) + " is not defined");
    Value v;
    v.kind = def->kind;
    switch (def->kind) {
      case Kind::Bool: {
        auto u = in_.Uint();
        if (!u) return std::unexpected(u.error());
        v.flag = *u != 0;
        break;
      }
      case Kind::Int: {
        auto i = in_.Int();
        if (!i) return std::unexpected(i.error());
        v.i = *i;
        break;
      }
      case Kind::Uint: {
        auto u = in_.Uint();
        if (!u) return std::unexpected(u.error());
        v.u = *u;
        break;
      }
      case Kind::Float: {
        auto f = Float();
        if (!f) return std::unexpected(f.error());
        v.f = *f;
        break;
      }
      case Kind::Complex: {
        auto re = Float();
        if (!re) return std::unexpected(re.error());
        auto im = Float();
        if (!im) return std::unexpected(im.error());
        v.f = *re;
        v.imag = *im;
        break;
      }
      case Kind::Bytes:
      case Kind::String:
      case Kind::Opaque: {
        auto b = in_.Bytes();
        if (!b) return std::unexpected(b.error());
        v.text = *b;
        break;
      }
      case Kind::Interface:
        if (auto r = Interface(v, depth); !r) return std::unexpected(r.error());
        break;
      case Kind::Struct: return Struct(*def, depth);
      case Kind::Slice:
      case Kind::Array: {
        auto n = in_.Count(1);
        if (!n) return std::unexpected(n.error());
        // The count is sent even though the type fixes the length, and the two must agree.
        if (def->kind == Kind::Array && static_cast<std::int64_t>(*n) != def->len) {
          return std::unexpected("an array value of the wrong length");
        }
        if (auto r = Elements(v, *n, def->elem, depth); !r) return std::unexpected(r.error());
        break;
      }
      case Kind::Map: {
        // An entry takes at least two bytes, one for its key and one for its element. Entries stay
        // in the order sent, and repeated keys are all kept.
        auto n = in_.Count(2);
        if (!n) return std::unexpected(n.error());
        v.items.reserve(*n * 2);
        for (std::size_t i = 0; i < *n; ++i) {
          auto k = Field(def->key, depth + 1);
          if (!k) return k;
          auto e = Field(def->elem, depth + 1);
          if (!e) return e;
          v.items.push_back(std::move(*k));
          v.items.push_back(std::move(*e));
        }
        break;
      }
    }
    return v;
  }

  // Reads pairs of field delta and value until a delta of 0. For a type with fields A, B and C,
  // the deltas 1, 2, 0 carry A and C: the field number goes from -1 to 0, then to 2. B is simply
  // absent from items.
  Got Struct(const TypeDef& def, int depth) {
    Value v;
    v.kind = Kind::Struct;
    std::uint64_t field = ~std::uint64_t{0};  // -1: deltas start before field 0
    for (;;) {
      auto delta = in_.Uint();
      if (!delta) return std::unexpected(delta.error());
      if (*delta == 0) break;
      // The first test bounds the delta, so the sum in the second can wrap only from the starting
      // -1, which is intended. With 3 fields, a delta of 4 fails the first test, and a delta of 2
      // from field 1 reaches 3 and fails the second.
      if (*delta > def.fields.size() || field + *delta >= def.fields.size()) {
        return std::unexpected("a field number beyond the " + std::to_string(def.fields.size()) +
                               " fields of its type");
      }
      field += *delta;
      auto m = Field(def.fields[field].type, depth + 1);
      if (!m) return m;
      m->name = def.fields[field].name;
      v.items.push_back(std::move(*m));
    }
    return v;
  }

 private:
  // Reverses the byte order that AppendFloat applied: the single byte 40 becomes
  // 0x4000000000000000, which is 2.0.
  std::expected<double, std::string> Float() {
    auto u = in_.Uint();
    if (!u) return std::unexpected(u.error());
    return std::bit_cast<double>(std::byteswap(*u));
  }

  std::expected<void, std::string> Elements(Value& v, std::size_t n, std::int64_t elem, int depth) {
    v.items.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
      auto e = Field(elem, depth + 1);
      if (!e) return std::unexpected(e.error());
      v.items.push_back(std::move(*e));
    }
    return {};
  }

  // An interface value names its concrete type, may define types, and then
  // carries the value with its length. Nothing here can use such a value, so
  // only the name is kept and the value is skipped.
  std::expected<void, std::string> Interface(Value& v, int depth) {
    auto name = in_.Bytes();
    if (!name) return std::unexpected(name.error());
    if (name->empty()) return {};  // nil
    if (name->size() > 1024) return std::unexpected("an interface type name too long");
    v.text = *name;
    // Each negative id introduces a definition; the first id that is not negative names the
    // concrete type and ends the loop. That id is not looked up, since the value is skipped by its
    // length.
    for (;;) {
      auto id = in_.TypeId();
      if (!id) return std::unexpected(id.error());
      if (*id >= 0) break;
      // The definition's fields start right after the id, so Struct is called directly, without
      // the node count that Field would add for the struct itself.
      auto wire = Struct(*types_.Find(kWireType), depth + 1);
      if (!wire) return std::unexpected(wire.error());
      auto def = FromWire(*wire);
      if (!def) return std::unexpected(def.error());
      // The definition stays in the stream's table although this value is dropped, because later
      // values may rely on it without the peer sending it again.
      if (auto r = types_.Add(-*id, std::move(*def)); !r) return r;
      if (in_.left() > 0) {
        if (auto skip = in_.Uint(); !skip) return std::unexpected(skip.error());
      }
    }
    auto length = in_.Uint();
    if (!length) return std::unexpected(length.error());
    return in_.Skip(*length);
  }

  Types& types_;
  Reader& in_;
  // Counts nodes over the whole value, nested ones included, since the depth limit does not bound
  // its width.
  std::size_t values_ = 0;
};

}  // namespace

// A struct starts directly with its own field deltas, while any other type is preceded by a 0. The
// string "hi" therefore follows its type id as 00 02 68 69. An undefined type passes through to
// Field, which reports it.
std::expected<Value, std::string> DecodeValue(Types& types, std::int64_t type, Reader& in) {
  Parser p(types, in);
  const TypeDef* def = types.Find(type);
  if (def && def->kind != Kind::Struct) {
    auto delta = in.Uint();
    if (!delta) return std::unexpected(delta.error());
    if (*delta != 0) return std::unexpected("a lone value that is not field 0");
  }
  return p.Field(type, 0);
}

}  // namespace wire

std::expected<std::size_t, std::string> StringSource::ReadSome(char* buf, std::size_t n) {
  const std::size_t k = std::min(n, bytes_.size());
  std::memcpy(buf, bytes_.data(), k);
  bytes_.remove_prefix(k);
  return k;
}

// Refills the buffer once it is used up. On a failed read or at the end both positions are 0, so
// the next call asks the source again. The unsigned cast keeps a byte of 0xFF from looking like
// kEnd.
std::expected<int, std::string> Decoder::ReadByte() {
  if (buffer_pos_ == buffer_len_) {
    auto n = in_.ReadSome(buffer_.data(), buffer_.size());
    buffer_len_ = n ? std::min(*n, buffer_.size()) : 0;
    buffer_pos_ = 0;
    if (!n) return std::unexpected(n.error());
    if (*n == 0) return kEnd;
  }
  return static_cast<unsigned char>(buffer_[buffer_pos_++]);
}

std::expected<bool, std::string> Decoder::ReadMessage() {
  // The length prefix: one byte, or a negated count and up to 8 bytes.
  auto first = ReadByte();
  if (!first) return std::unexpected(first.error());
  // Only an end before the first byte is a clean one; further on, it is an error.
  if (*first == kEnd) return false;
  std::uint64_t length = static_cast<std::uint64_t>(*first);
  if (*first >= 0x80) {
    const int n = 256 - *first;
    if (n > 8) return std::unexpected("a message length longer than 8 bytes");
    length = 0;
    for (int i = 0; i < n; ++i) {
      auto b = ReadByte();
      if (!b) return std::unexpected(b.error());
      if (*b == kEnd) return std::unexpected("the input ends inside a message length");
      length = (length << 8) | static_cast<std::uint64_t>(*b);
    }
  }
  if (length == 0) return std::unexpected("an empty message");
  if (length > kMaxMessage) {
    return std::unexpected("a message of " + std::to_string(length) + " bytes is too large");
  }
  // Bytes are taken as they arrive, so a forged length costs no more than
  // what the peer really sends.
  message_.clear();
  while (message_.size() < length) {
    // With the buffer empty, ReadByte refills it and hands over one byte; the next round copies
    // the rest in bulk, stopping where this message ends.
    if (buffer_pos_ == buffer_len_) {
      auto b = ReadByte();
      if (!b) return std::unexpected(b.error());
      if (*b == kEnd) return std::unexpected("the input ends inside a message");
      message_.push_back(static_cast<char>(*b));
      continue;
    }
    const std::size_t take =
        std::min<std::size_t>(length - message_.size(), buffer_len_ - buffer_pos_);
    message_.append(buffer_.data() + buffer_pos_, take);
    buffer_pos_ += take;
  }
  return true;
}

std::expected<Value, std::string> Decoder::Decode() {
  if (failed_) return std::unexpected(*failed_);
  auto v = DecodeNext();
  // Reaching the end of the input counts as a failure too, so it is also repeated.
  if (!v) failed_ = v.error();
  return v;
}

std::expected<Value, std::string> Decoder::DecodeNext() {
  bool defined_any = false;
  for (;;) {
    auto got = ReadMessage();
    if (!got) return std::unexpected(got.error());
    if (!*got) {
      return std::unexpected(defined_any ? "the input ends after a type definition"
                                         : "the input ends before a value");
    }
    wire::Reader in(message_);
    auto id = in.TypeId();
    if (!id) return std::unexpected(id.error());
    // A negative id announces a definition: -65 defines type 65. The loop then goes on to the next
    // message, as a definition is not a result by itself.
    if (*id < 0) {
      auto w = wire::DecodeValue(types_, wire::kWireType, in);
      if (!w) return std::unexpected(w.error());
      if (in.left() > 0) return std::unexpected("extra bytes after a type definition");
      auto def = wire::FromWire(*w);
      if (!def) return std::unexpected(def.error());
      if (auto r = types_.Add(-*id, std::move(*def)); !r) return std::unexpected(r.error());
      defined_any = true;
      continue;
    }
    auto v = wire::DecodeValue(types_, *id, in);
    if (!v) return v;
    // A message holds exactly one definition or one value, so leftover bytes mean that the type
    // and the data disagree.
    if (in.left() > 0) return std::unexpected("extra bytes after a value");
    return v;
  }
}

}  // namespace ob::gob
