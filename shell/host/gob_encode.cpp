// The gob encoder: numbers, values against their type, and framing of type
// definitions and values into length-prefixed messages.
#include <algorithm>
#include <bit>

#include "shell/host/gob.h"
#include "shell/host/gob_wire.h"

namespace ob::gob {

// Turns Value trees into framed gob messages. Encoder::Encode first has SendDefinitions write the
// definitions the stream lacks, then writes the value through EncodeValue, whose Writer follows
// the type's definition and appends to a string. Definitions are themselves encoded as values, by
// way of ToWire, so both take the same path. Every number, length and type id ends in AppendUint.
// Encode works on temporary strings and touches the caller's output only once everything has
// succeeded.
void AppendUint(std::string& out, std::uint64_t v) {
  if (v < 0x80) {
    out.push_back(static_cast<char>(v));
    return;
  }
  // Big-endian without leading zero bytes, preceded by the negated count.
  unsigned char bytes[8];
  int n = 0;
  // Collects the low byte first, so the bytes are written out in reverse: 256 gives 00 and 01 here
  // and goes out as FE 01 00.
  for (; v != 0; v >>= 8) bytes[n++] = static_cast<unsigned char>(v & 0xff);
  out.push_back(static_cast<char>(static_cast<unsigned char>(256 - n)));
  while (n > 0) out.push_back(static_cast<char>(bytes[--n]));
}

// Small numbers of either sign stay short: 3 becomes 6, and -3 becomes (2 << 1) | 1 = 5.
// Reader::Int undoes this.
void AppendInt(std::string& out, std::int64_t v) {
  // Bit 0 says whether the rest is complemented, so the most negative value
  // needs no special case.
  const std::uint64_t u =
      v < 0 ? (~static_cast<std::uint64_t>(v) << 1) | 1 : static_cast<std::uint64_t>(v) << 1;
  AppendUint(out, u);
}

namespace wire {
namespace {

// Indexed by the numeric value of Kind, so the order must match the enum, and a new kind needs an
// entry at the same place.
constexpr const char* kKindNames[] = {"bool",  "int",    "uint",      "float",  "complex",
                                      "bytes", "string", "interface", "struct", "slice",
                                      "array", "map",    "opaque"};

std::string KindName(Kind k) { return kKindNames[static_cast<int>(k)]; }

// As an example, 1.0 is 0x3FF0000000000000, reversed 0xF03F, and is written in three bytes as FE
// F0 3F.
void AppendFloat(std::string& out, double f) {
  // Byte-reversed so that the exponent goes first and low zero bytes drop off.
  AppendUint(out, std::byteswap(std::bit_cast<std::uint64_t>(f)));
}

// Tells Struct which members to leave out. It is not asked about elements of slices, arrays and
// maps: those have no field number to show a gap, so their zeros must be written.
bool IsZero(const Value& v) {
  switch (v.kind) {
    case Kind::Bool: return !v.flag;
    case Kind::Int: return v.i == 0;
    case Kind::Uint: return v.u == 0;
    case Kind::Float: return v.f == 0;
    case Kind::Complex: return v.f == 0 && v.imag == 0;
    case Kind::Bytes:
    case Kind::String:
    case Kind::Opaque: return v.text.empty();
    case Kind::Slice:
    case Kind::Map: return v.items.empty();
    case Kind::Interface: return true;
    case Kind::Struct:
    case Kind::Array: return false;  // always sent, as Go does
  }
  return false;
}

// Appends straight to the given string, so a failure can leave part of a value behind. The caller
// must then discard the string, as Encoder::Encode does.
class Writer {
 public:
  Writer(const Types& types, std::string& out) : types_(types), out_(out) {}

  std::expected<void, std::string> Field(std::int64_t type, const Value& v, int depth) {
    if (depth > kMaxDepth) return std::unexpected("the value is nested too deeply");
    const TypeDef* def = types_.Find(type);
    if (!def) return std::unexpected("type id " + std::to_string(type) + " is not defined");
    // The type steers which parts of the value are written, so a mismatch is refused before any
    // byte of this node goes out.
    if (def->kind != v.kind) {
      return std::unexpected("a " + KindName(v.kind) + " value given for type " +
                             std::to_string(type) + " (" + KindName(def->kind) + ")");
    }
    switch (v.kind) {
      case Kind::Bool: AppendUint(out_, v.flag ? 1 : 0); break;
      case Kind::Int: AppendInt(out_, v.i); break;
      case Kind::Uint: AppendUint(out_, v.u); break;
      case Kind::Float: AppendFloat(out_, v.f); break;
      case Kind::Complex:
        AppendFloat(out_, v.f);
        AppendFloat(out_, v.imag);
        break;
      case Kind::Bytes:
      case Kind::String:
      case Kind::Opaque:
        AppendUint(out_, v.text.size());
        out_ += v.text;
        break;
      case Kind::Interface:
        AppendUint(out_, 0);  // only the nil interface is ever sent
        break;
      case Kind::Struct: return Struct(*def, v, depth);
      case Kind::Slice:
      case Kind::Array:
        if (v.kind == Kind::Array && static_cast<std::int64_t>(v.items.size()) != def->len) {
          return std::unexpected("an array value of the wrong length");
        }
        AppendUint(out_, v.items.size());
        for (const Value& e : v.items) {
          if (auto r = Field(def->elem, e, depth + 1); !r) return r;
        }
        break;
      case Kind::Map:
        if (v.items.size() % 2 != 0)
          return std::unexpected("a map value with a key but no element");
        // items holds keys and elements in turn, while the wire counts entries: 6 items are
        // written as a count of 3.
        AppendUint(out_, v.items.size() / 2);
        for (std::size_t i = 0; i < v.items.size(); i += 2) {
          if (auto r = Field(def->key, v.items[i], depth + 1); !r) return r;
          if (auto r = Field(def->elem, v.items[i + 1], depth + 1); !r) return r;
        }
        break;
    }
    return {};
  }

  // Goes through the type's fields in order and finds each member by name, so the order of the
  // members in the value does not matter. A member whose name the type lacks is not written.
  std::expected<void, std::string> Struct(const TypeDef& def, const Value& v, int depth) {
    // Members not sent are zero to the receiver; field numbers are deltas.
    std::int64_t last = -1;
    for (std::size_t i = 0; i < def.fields.size(); ++i) {
      const Value* m = v.Member(def.fields[i].name);
      if (!m || IsZero(*m)) continue;
      // With fields 0 and 2 set, the deltas are 0 - (-1) = 1 and 2 - 0 = 2. A real delta is at
      // least 1, which leaves 0 free to end the struct.
      AppendUint(out_, static_cast<std::uint64_t>(static_cast<std::int64_t>(i) - last));
      last = static_cast<std::int64_t>(i);
      if (auto r = Field(def.fields[i].type, *m, depth + 1); !r) return r;
    }
    AppendUint(out_, 0);
    return {};
  }

 private:
  const Types& types_;
  std::string& out_;
};

}  // namespace

std::expected<void, std::string> EncodeValue(const Types& types, std::int64_t type, const Value& v,
                                             std::string& out) {
  Writer w(types, out);
  const TypeDef* def = types.Find(type);
  if (def && def->kind == Kind::Struct) return w.Field(type, v, 0);
  AppendUint(out, 0);  // a lone value is field 0 of an implied struct
  return w.Field(type, v, 0);
}

}  // namespace wire

namespace {

// The length covers the body alone, not the prefix itself.
void AppendMessage(std::string& out, const std::string& body) {
  AppendUint(out, body.size());
  out += body;
}

}  // namespace

// Only records the type; its definition goes out with the first Encode that needs it.
std::int64_t Encoder::Define(TypeDef def) {
  const std::int64_t id = next_id_++;
  // The encoder's own ids are fresh, so this cannot fail.
  (void)types_.Add(id, std::move(def));
  return id;
}

std::expected<void, std::string> Encoder::SendDefinitions(std::int64_t type, std::string& out,
                                                          int depth) {
  // Also ends the recursion for a key or elem of 0, the value they keep in types that do not use
  // them.
  if (type < kFirstUserId || std::ranges::find(sent_, type) != sent_.end()) return {};
  if (depth > kMaxDepth) return std::unexpected("type definitions nested too deeply");
  const TypeDef* def = types_.Find(type);
  if (!def) return std::unexpected("type id " + std::to_string(type) + " is not defined");
  std::string body;
  // The negated id marks the message as a definition: type 65 is written as -65, in the bytes FF
  // 81.
  AppendInt(body, -type);
  if (auto r = wire::EncodeValue(types_, wire::kWireType, wire::ToWire(type, *def), body); !r) {
    return r;
  }
  AppendMessage(out, body);
  // Must come before the recursion below: a type that refers to itself is then found in sent_ and
  // not followed again.
  sent_.push_back(type);
  // Outer type first, then the types it refers to, as Go's encoder sends them.
  for (const FieldDef& f : def->fields) {
    if (auto r = SendDefinitions(f.type, out, depth + 1); !r) return r;
  }
  if (auto r = SendDefinitions(def->key, out, depth + 1); !r) return r;
  return SendDefinitions(def->elem, out, depth + 1);
}

std::expected<void, std::string> Encoder::Encode(std::int64_t type, const Value& v,
                                                 std::string& out) {
  std::string added;
  std::string body;
  AppendInt(body, type);
  const std::size_t sent_before = sent_.size();
  auto r = SendDefinitions(type, added, 0);
  if (r) r = wire::EncodeValue(types_, type, v, body);
  if (!r) {
    // SendDefinitions only appends to sent_, so cutting it back to its old size forgets exactly
    // the types added by this call, and a later Encode sends them again.
    sent_.resize(sent_before);  // none of it reaches the stream
    return r;
  }
  // The definitions go ahead of the value, since the decoder must know a type before it can read a
  // value of it.
  out += added;
  AppendMessage(out, body);
  return {};
}

}  // namespace ob::gob
