// Host answers: the first byte picks the host operation and how the bytes
// arrive (one at a time up to 128 per read); the rest is what the host sends
// back on the connection. The same bytes also go through bare decoders,
// which must agree with each other and with a reading built from the
// format's pieces, and every value they give must encode again and decode to
// the same value.
#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "fuzz/check.h"
#include "shell/host/gob.h"
#include "shell/host/gob_wire.h"
#include "shell/host/host.h"

namespace {

using ob::fuzz::Check;
namespace gob = ob::gob;

// The host's side of every call: what is sent is dropped, and the answer is
// the fuzz input, handed out at most `chunk` bytes per read.
class AnswerLink final : public ob::host::Link {
 public:
  AnswerLink(std::string_view answer, std::size_t chunk) : answer_(answer), chunk_(chunk) {}
  std::expected<void, std::string> SendAll(std::string_view) override { return {}; }
  std::expected<std::size_t, std::string> ReadSome(char* buf, std::size_t n) override {
    const std::size_t k = std::min({n, answer_.size(), chunk_});
    std::memcpy(buf, answer_.data(), k);
    answer_.remove_prefix(k);
    return k;
  }
  bool read_failed() const override { return false; }

 private:
  std::string_view answer_;
  std::size_t chunk_;
};

void CallHost(int op, std::string_view answer, std::size_t chunk) {
  ob::host::Connection c("1", std::chrono::seconds(30),
                         [=](std::string_view, ob::host::Deadline) -> std::expected<std::unique_ptr<ob::host::Link>, std::string> {
                           return std::make_unique<AnswerLink>(answer, chunk);
                         });
  switch (op) {
    case 0: {
      ob::host::PluginMetadata md;
      md.Name = "Corvane-Orbalog";
      md.Commands.push_back({"ob", "", "help", "cf ob"});
      (void)c.SetPluginMetadata(md);
      break;
    }
    case 1: (void)c.ApiEndpoint(); break;
    case 2: (void)c.IsLoggedIn(); break;
    case 3: (void)c.GetCurrentOrgGuid(); break;
    case 4: (void)c.GetCurrentSpaceGuid(); break;
    default: (void)c.AccessToken(); break;
  }
}

// Hands out the bytes at most `chunk` at a time, as a socket may.
class ChunkSource final : public gob::Source {
 public:
  ChunkSource(std::string_view bytes, std::size_t chunk) : bytes_(bytes), chunk_(chunk) {}
  std::expected<std::size_t, std::string> ReadSome(char* buf, std::size_t n) override {
    const std::size_t k = std::min({n, bytes_.size(), chunk_});
    std::memcpy(buf, bytes_.data(), k);
    bytes_.remove_prefix(k);
    return k;
  }

 private:
  std::string_view bytes_;
  std::size_t chunk_;
};

// The stream read message by message from the format's rules: a length (one
// byte, or the negated count of up to 8 bytes that follow), never 0 nor
// beyond the limit, then that many bytes; a message is a type id and, for a
// negative id, a definition, else a value, with nothing left after either.
class Reading {
 public:
  explicit Reading(std::string_view bytes) : rest_(bytes) {}

  struct Decoded {
    std::int64_t type;
    gob::Value value;
  };
  // The next value, or nothing where the stream fails or ends.
  std::optional<Decoded> Next() {
    for (;;) {
      auto body = Message();
      if (!body) return std::nullopt;
      gob::wire::Reader in(*body);
      auto id = in.TypeId();
      if (!id) return std::nullopt;
      if (*id < 0) {
        auto w = gob::wire::DecodeValue(types_, gob::wire::kWireType, in);
        if (!w || in.left() > 0) return std::nullopt;
        auto def = gob::wire::FromWire(*w);
        if (!def || !types_.Add(-*id, std::move(*def))) return std::nullopt;
        continue;
      }
      auto v = gob::wire::DecodeValue(types_, *id, in);
      if (!v || in.left() > 0) return std::nullopt;
      return Decoded{*id, std::move(*v)};
    }
  }
  gob::Types& types() { return types_; }

 private:
  std::optional<std::string_view> Message() {
    if (rest_.empty()) return std::nullopt;
    const auto first = static_cast<unsigned char>(rest_.front());
    rest_.remove_prefix(1);
    std::uint64_t length = first;
    if (first >= 0x80) {
      const std::size_t n = 256 - first;
      if (n > 8 || rest_.size() < n) return std::nullopt;
      length = 0;
      for (std::size_t i = 0; i < n; ++i) length = (length << 8) | static_cast<unsigned char>(rest_[i]);
      rest_.remove_prefix(n);
    }
    if (length == 0 || length > gob::kMaxMessage || length > rest_.size()) return std::nullopt;
    std::string_view body = rest_.substr(0, length);
    rest_.remove_prefix(length);
    return body;
  }

  std::string_view rest_;
  gob::Types types_;
};

bool Same(const gob::Value& a, const gob::Value& b) {
  if (a.kind != b.kind || a.name != b.name || a.flag != b.flag || a.i != b.i || a.u != b.u ||
      std::bit_cast<std::uint64_t>(a.f) != std::bit_cast<std::uint64_t>(b.f) ||
      std::bit_cast<std::uint64_t>(a.imag) != std::bit_cast<std::uint64_t>(b.imag) || a.text != b.text ||
      a.items.size() != b.items.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.items.size(); ++i) {
    if (!Same(a.items[i], b.items[i])) return false;
  }
  return true;
}

// What a receiver can tell apart: a zero member is not sent, and an
// interface is sent as nil (its value is skipped when read).
bool IsZero(const gob::Value& v) {
  using K = gob::Kind;
  switch (v.kind) {
    case K::Bool: return !v.flag;
    case K::Int: return v.i == 0;
    case K::Uint: return v.u == 0;
    case K::Float: return v.f == 0;
    case K::Complex: return v.f == 0 && v.imag == 0;
    case K::Bytes:
    case K::String:
    case K::Opaque: return v.text.empty();
    case K::Slice:
    case K::Map: return v.items.empty();
    case K::Interface: return true;
    case K::Struct:
    case K::Array: return false;
  }
  return false;
}

gob::Value Sent(const gob::Value& v) {
  gob::Value out = v;
  out.items.clear();
  if (v.kind == gob::Kind::Interface) out.text.clear();
  for (const gob::Value& item : v.items) {
    if (v.kind == gob::Kind::Struct && IsZero(item)) continue;
    out.items.push_back(Sent(item));
  }
  return out;
}

// The encoder finds a member by its field's name, so a value of a type with
// two fields of one name has no encoding to compare.
bool NamesUnique(const gob::Types& types, std::int64_t id, std::set<std::int64_t>& seen) {
  if (!seen.insert(id).second) return true;
  const gob::TypeDef* def = types.Find(id);
  if (!def) return true;
  std::set<std::string_view> names;
  for (const gob::FieldDef& f : def->fields) {
    if (!names.insert(f.name).second || !NamesUnique(types, f.type, seen)) return false;
  }
  return NamesUnique(types, def->elem, seen) && NamesUnique(types, def->key, seen);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view answer(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::size_t chunk = std::size_t{1} << ((data[0] >> 3) & 7);
  CallHost(data[0] % 6, answer, chunk);

  gob::StringSource whole(answer);
  gob::Decoder dec(whole);
  ChunkSource pieces(answer, chunk);
  gob::Decoder piecewise(pieces);
  Reading reading(answer);
  for (int i = 0; i < 64; ++i) {
    auto v = dec.Decode();
    auto w = piecewise.Decode();
    auto r = reading.Next();
    // A failure in one reading is a failure in each.
    Check(v.has_value() == w.has_value(), "the bytes decode differently when they arrive in pieces");
    Check(v.has_value() == r.has_value(), "the decoder and the format's rules disagree on a message");
    if (!v) {
      // Past a failure the stream's place is unknown: nothing more decodes.
      Check(!dec.Decode().has_value() && !piecewise.Decode().has_value(),
            "a value decoded after a failure on the same stream");
      break;
    }
    Check(Same(*v, *w), "the bytes give another value when they arrive in pieces");
    Check(Same(*v, r->value), "the decoder gives another value than the format's rules");

    std::set<std::int64_t> seen;
    if (!NamesUnique(reading.types(), r->type, seen)) continue;
    std::string again;
    auto encoded = gob::wire::EncodeValue(reading.types(), r->type, *v, again);
    Check(encoded.has_value(), "a decoded value does not encode against its type");
    gob::wire::Reader in(again);
    auto back = gob::wire::DecodeValue(reading.types(), r->type, in);
    Check(back.has_value() && in.left() == 0, "an encoded value does not decode");
    Check(Same(Sent(*v), *back), "a value encoded and decoded again is another value");
  }
  return 0;
}
