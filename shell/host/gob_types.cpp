// Gob type tables: the predefined types, the definitions of one stream, and
// the conversion of a definition to and from the value that carries it.
#include <array>
#include <utility>

#include "shell/host/gob.h"
#include "shell/host/gob_wire.h"

namespace ob::gob {

// Supplies the data that encoder and decoder share. Small factories build Value nodes with their
// kind set, and a fixed table describes the predefined types, among them the structs in which
// definitions travel. ToWire turns a TypeDef into such a struct value and FromWire turns one back,
// so a definition needs no format of its own. Types::Find joins the two sources of definitions:
// ids below kFirstUserId come from the fixed table, the others from what Add has recorded for the
// stream.
Value Value::Bool(bool b) {
  Value v;
  v.kind = Kind::Bool;
  v.flag = b;
  return v;
}

Value Value::Int(std::int64_t i) {
  Value v;
  v.kind = Kind::Int;
  v.i = i;
  return v;
}

Value Value::Uint(std::uint64_t u) {
  Value v;
  v.kind = Kind::Uint;
  v.u = u;
  return v;
}

Value Value::String(std::string s) {
  Value v;
  v.kind = Kind::String;
  v.text = std::move(s);
  return v;
}

Value Value::Struct(std::vector<Value> members) {
  Value v;
  v.kind = Kind::Struct;
  v.items = std::move(members);
  return v;
}

// The caller picks Slice, Array or Map as the kind; for a Map the elements must already alternate
// between key and element.
Value Value::List(Kind kind, std::vector<Value> elements) {
  Value v;
  v.kind = kind;
  v.items = std::move(elements);
  return v;
}

// Callable only on a temporary or a moved value, whose contents move into the result, so naming a
// member while building a tree copies no subtree.
Value Value::Named(std::string field) && {
  name = std::move(field);
  return std::move(*this);
}

// Searches in order, so the first of several members with the same name wins. The pointer leads
// into items and is valid only while that vector is unchanged.
const Value* Value::Member(std::string_view field) const {
  if (kind != Kind::Struct) return nullptr;
  for (const Value& m : items) {
    if (m.name == field) return &m;
  }
  return nullptr;
}

namespace wire {
namespace {

TypeDef Scalar(Kind kind, const char* name) {
  TypeDef t;
  t.kind = kind;
  t.name = name;
  return t;
}

struct Entry {
  std::int64_t id;
  TypeDef def;
};

// Built on first use and never changed, so pointers into it stay valid for the rest of the run.
// The order of the fields in each struct is part of the format, because the wire carries field
// numbers and not names: StructT is field 2 of wireType, so a struct's definition begins with a
// delta of 3.
const std::vector<Entry>& Table() {
  static const std::vector<Entry> table = [] {
    TypeDef field_types;
    field_types.kind = Kind::Slice;
    field_types.elem = kFieldType;
    return std::vector<Entry>{
        {kBool, Scalar(Kind::Bool, "bool")},
        {kInt, Scalar(Kind::Int, "int")},
        {kUint, Scalar(Kind::Uint, "uint")},
        {kFloat, Scalar(Kind::Float, "float")},
        {kBytes, Scalar(Kind::Bytes, "bytes")},
        {kString, Scalar(Kind::String, "string")},
        {kComplex, Scalar(Kind::Complex, "complex")},
        {kInterface, Scalar(Kind::Interface, "interface")},
        {kWireType, TypeDef::Struct("wireType", {{"ArrayT", kArrayType},
                                          {"SliceT", kSliceType},
                                          {"StructT", kStructType},
                                          {"MapT", kMapType},
                                          {"GobEncoderT", kGobEncoderType},
                                          {"BinaryMarshalerT", kGobEncoderType},
                                          {"TextMarshalerT", kGobEncoderType}})},
        {kArrayType,
         TypeDef::Struct("arrayType", {{"CommonType", kCommonType}, {"Elem", kInt}, {"Len", kInt}})},
        {kCommonType, TypeDef::Struct("CommonType", {{"Name", kString}, {"Id", kInt}})},
        {kSliceType, TypeDef::Struct("sliceType", {{"CommonType", kCommonType}, {"Elem", kInt}})},
        {kStructType,
         TypeDef::Struct("structType", {{"CommonType", kCommonType}, {"Field", kFieldTypes}})},
        {kFieldType, TypeDef::Struct("fieldType", {{"Name", kString}, {"Id", kInt}})},
        {kFieldTypes, field_types},
        {kMapType,
         TypeDef::Struct("mapType", {{"CommonType", kCommonType}, {"Key", kInt}, {"Elem", kInt}})},
        {kGobEncoderType, TypeDef::Struct("gobEncoderType", {{"CommonType", kCommonType}})},
    };
  }();
  return table;
}

// The members of a definition's struct, by the names the wire gives them.
constexpr std::array<std::pair<const char*, Kind>, 7> kWireMembers{{
    {"ArrayT", Kind::Array},
    {"SliceT", Kind::Slice},
    {"StructT", Kind::Struct},
    {"MapT", Kind::Map},
    {"GobEncoderT", Kind::Opaque},
    {"BinaryMarshalerT", Kind::Opaque},
    {"TextMarshalerT", Kind::Opaque},
}};

// A missing name reads as empty, because the encoder leaves empty strings out of a struct.
std::string StringOf(const Value* v) { return v && v->kind == Kind::String ? v->text : ""; }

// A missing member means 0, as zero integers are not sent. FromWire reads the array length through
// this as well.
std::expected<std::int64_t, std::string> IdOf(const Value* v) {
  if (!v) return 0;
  if (v->kind != Kind::Int) return std::unexpected("a type definition holds a malformed type id");
  return v->i;
}

}  // namespace

const TypeDef* Predefined(std::int64_t id) {
  for (const Entry& e : Table()) {
    if (e.id == id) return &e.def;
  }
  return nullptr;
}

// Builds the value that describes one type. A slice of strings with id 65 becomes a struct whose
// only member is SliceT, which holds CommonType with Id 65, and Elem 6.
Value ToWire(std::int64_t id, const TypeDef& def) {
  Value common = Value::Struct({Value::String(def.name).Named("Name"), Value::Int(id).Named("Id")})
                     .Named("CommonType");
  std::vector<Value> members{std::move(common)};
  // An Opaque type keeps this default, and its definition carries nothing beyond the common part.
  const char* member = "GobEncoderT";
  switch (def.kind) {
    case Kind::Struct: {
      std::vector<Value> fields;
      for (const FieldDef& f : def.fields) {
        fields.push_back(
            Value::Struct({Value::String(f.name).Named("Name"), Value::Int(f.type).Named("Id")}));
      }
      // For a type without fields this list is empty and is left out when encoded; FromWire then
      // finds no Field and gives back an empty list.
      members.push_back(Value::List(Kind::Slice, std::move(fields)).Named("Field"));
      member = "StructT";
      break;
    }
    case Kind::Slice:
      members.push_back(Value::Int(def.elem).Named("Elem"));
      member = "SliceT";
      break;
    case Kind::Array:
      members.push_back(Value::Int(def.elem).Named("Elem"));
      members.push_back(Value::Int(def.len).Named("Len"));
      member = "ArrayT";
      break;
    case Kind::Map:
      members.push_back(Value::Int(def.key).Named("Key"));
      members.push_back(Value::Int(def.elem).Named("Elem"));
      member = "MapT";
      break;
    default: break;
  }
  return Value::Struct({Value::Struct(std::move(members)).Named(member)});
}

// The reverse of ToWire. The one member present tells the kind of type, and its name is looked up
// in kWireMembers. The Id inside CommonType is not read: the callers take the id from the negative
// number ahead of the definition.
std::expected<TypeDef, std::string> FromWire(const Value& wire) {
  if (wire.items.size() != 1) {
    return std::unexpected("a type definition describes " + std::to_string(wire.items.size()) +
                           " types instead of one");
  }
  const Value& body = wire.items.front();
  TypeDef def;
  bool known = false;
  for (const auto& [name, kind] : kWireMembers) {
    if (body.name == name) {
      def.kind = kind;
      known = true;
    }
  }
  if (!known || body.kind != Kind::Struct) {
    return std::unexpected("a type definition has an unknown form");
  }
  def.name =
      StringOf(body.Member("CommonType") ? body.Member("CommonType")->Member("Name") : nullptr);
  // All three are read whatever the kind is; those the kind does not use are normally absent and
  // come out as 0.
  auto elem = IdOf(body.Member("Elem"));
  auto key = IdOf(body.Member("Key"));
  auto len = IdOf(body.Member("Len"));
  if (!elem) return std::unexpected(elem.error());
  if (!key) return std::unexpected(key.error());
  if (!len) return std::unexpected(len.error());
  def.elem = *elem;
  def.key = *key;
  def.len = *len;
  // The length is later compared with an element count, which a negative one could never match.
  if (def.kind == Kind::Array && def.len < 0) {
    return std::unexpected("a type definition gives an array a negative length");
  }
  if (const Value* fields = body.Member("Field")) {
    for (const Value& f : fields->items) {
      auto id = IdOf(f.Member("Id"));
      if (!id) return std::unexpected(id.error());
      // The field's type id is stored without a lookup, so a struct may refer to itself or to a
      // type defined later.
      def.fields.push_back({StringOf(f.Member("Name")), *id});
    }
  }
  return def;
}

}  // namespace wire

// An id below kFirstUserId that the table does not list gives nullptr, just like an unknown user
// id. Entries of a std::map stay in place when others are added, which keeps the returned pointers
// valid.
const TypeDef* Types::Find(std::int64_t id) const {
  if (id < kFirstUserId) return wire::Predefined(id);
  const auto it = user_.find(id);
  return it == user_.end() ? nullptr : &it->second;
}

std::expected<void, std::string> Types::Add(std::int64_t id, TypeDef def) {
  if (id < kFirstUserId) {
    return std::unexpected("a type definition uses the reserved id " + std::to_string(id));
  }
  // A second definition is refused even when it equals the first. The encoder keeps to this by
  // listing in sent_ what it has already written.
  if (Find(id)) return std::unexpected("type id " + std::to_string(id) + " is defined twice");
  // Counts only the types added on this stream, not the predefined ones: the 1024th is accepted
  // and the next one refused.
  if (user_.size() >= kMaxTypes) return std::unexpected("too many type definitions");
  user_.emplace(id, std::move(def));
  return {};
}

}  // namespace ob::gob
