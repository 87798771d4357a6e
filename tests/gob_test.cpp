// The gob codec: number forms, the documented example, Go's own bytes,
// round trips, and malformed input that must fail cleanly.
#include "shell/host/gob.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "shell/host/gob_wire.h"
#include "tests/gob_fixtures.h"

namespace ob::gob {
namespace {

// The byte is taken as unsigned char so that c >> 4 is an index from 0 to 15; a signed 0xff would
// give a negative one. Bytes are joined by single spaces in lower case, the form the expected
// strings below are written in, so {0xfe, 0x01} gives "fe 01".
std::string Hex(std::string_view b) {
  static const char* digits = "0123456789abcdef";
  std::string s;
  for (unsigned char c : b) {
    if (!s.empty()) s += ' ';
    s += digits[c >> 4];
    s += digits[c & 15];
  }
  return s;
}

// Built byte by byte, so 0x00 stays in the string, where a C string literal would end at it. Each
// value must fit a byte, as the cast drops the higher bits.
std::string Raw(std::initializer_list<unsigned> bytes) {
  std::string s;
  for (unsigned b : bytes) s.push_back(static_cast<char>(b));
  return s;
}

// Every value in `bytes`, in order.
std::expected<std::vector<Value>, std::string> DecodeAll(std::string_view bytes) {
  // The source holds only a view, so `bytes` must stay alive until the loop is done.
  StringSource src(bytes);
  Decoder dec(src);
  std::vector<Value> out;
  for (;;) {
    auto v = dec.Decode();
    if (!v) {
      // This text is the normal end of a stream, but only once a value has been read: empty input
      // returns it as an error. Any other error discards the values decoded before it, so a caller
      // gets the whole stream or nothing.
      if (v.error() == "the input ends before a value" && !out.empty()) return out;
      return std::unexpected(v.error());
    }
    out.push_back(std::move(*v));
  }
}

// A missing member becomes a text of its own, so a comparison fails with a readable message
// instead of following a null pointer.
std::string Str(const Value* v) { return v ? v->text : "<absent>"; }

// An unsigned number below 128 is its own byte; a larger one is a byte holding the negated count
// of bytes, then those bytes with the highest first: 256 needs two, so fe 01 00. A signed number
// is shifted left by one, complemented first if negative, with the low bit set to tell so: 22
// becomes 44 (2c), and -129 becomes 128 * 2 + 1 = 257 (fe 01 01).
TEST(GobNumbers, EncodeAndReadBack) {
  struct Case {
    // Chooses the encoding, since the same value has two forms: -1 is 01 when signed, and as
    // unsigned it stands for 2^64-1.
    bool is_signed;
    std::int64_t value;
    std::string want;
  };
  constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  const Case cases[] = {
      {false, 0, "00"},
      {false, 7, "07"},
      {false, 127, "7f"},
      {false, 128, "ff 80"},
      {false, 256, "fe 01 00"},
      {false, -1 /* max uint64 */, "f8 ff ff ff ff ff ff ff ff"},
      {true, 0, "00"},
      {true, -1, "01"},
      {true, 22, "2c"},
      {true, -129, "fe 01 01"},
      {true, kMax, "f8 ff ff ff ff ff ff ff fe"},
      {true, kMin, "f8 ff ff ff ff ff ff ff ff"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.value));
    std::string out;
    if (c.is_signed) {
      AppendInt(out, c.value);
    } else {
      AppendUint(out, static_cast<std::uint64_t>(c.value));
    }
    EXPECT_EQ(Hex(out), c.want);
    wire::Reader r(out);
    if (c.is_signed) {
      EXPECT_EQ(r.Int(), c.value);
    } else {
      EXPECT_EQ(r.Uint(), static_cast<std::uint64_t>(c.value));
    }
    // Reading must use up exactly the bytes written; one left over would be taken for the start of
    // the next item in a real message.
    EXPECT_EQ(r.left(), 0u);
  }
}

// The format's documentation encodes Point{22, 33} byte for byte.
TEST(GobEncoder, MatchesTheDocumentedExample) {
  Encoder enc;
  TypeDef point;
  point.name = "Point";
  point.fields = {{"X", kInt}, {"Y", kInt}};
  // The first type defined gets id 65. As a signed number that is 130, the ff 82 in front of the
  // value, while the definition carries -65, which is 64 * 2 + 1 = 129, the ff 81.
  const std::int64_t id = enc.Define(point);
  std::string out;
  ASSERT_TRUE(
      enc.Encode(id, Value::Struct({Value::Int(22).Named("X"), Value::Int(33).Named("Y")}), out));
  // The first message is 0x1f = 31 bytes of definition. The second is 7 bytes: ff 82 for the type,
  // 01 2c for one field further with 22, 01 42 for the next field with 33, and 00 to end the
  // struct.
  EXPECT_EQ(Hex(out),
            "1f ff 81 03 01 01 05 50 6f 69 6e 74 01 ff 82 00 "
            "01 02 01 01 58 01 04 00 01 01 59 01 04 00 00 00 "
            "07 ff 82 01 2c 01 42 00");
  // The definition goes once per stream.
  out.clear();
  // Clearing `out` does not reset the encoder, which remembers that Point was sent. The second
  // output therefore decodes only after the first on the same stream.
  ASSERT_TRUE(
      enc.Encode(id, Value::Struct({Value::Int(22).Named("X"), Value::Int(33).Named("Y")}), out));
  EXPECT_EQ(Hex(out), "07 ff 82 01 2c 01 42 00");
}

// Go defines the outer type before the inner ones, skips zero fields and
// uses its own type ids; the decoder must follow all of that.
TEST(GobDecoder, ReadsGoAnswers) {
  auto org = DecodeAll(fixtures::Gob("get_current_org_answer"));
  ASSERT_TRUE(org) << org.error();
  // An answer is two values, the net/rpc header and then the body; type definitions in between are
  // not counted.
  ASSERT_EQ(org->size(), 2u);
  const Value& header = (*org)[0];
  EXPECT_EQ(Str(header.Member("ServiceMethod")), "CliRpcCmd.GetCurrentOrg");
  // Sequence number 0 and an empty error are zero values, which gob leaves out. Whoever reads a
  // header has to take an absent member for zero or empty.
  EXPECT_EQ(header.Member("Seq"), nullptr);
  EXPECT_EQ(header.Member("Error"), nullptr);
  const Value* fields = (*org)[1].Member("OrganizationFields");
  ASSERT_NE(fields, nullptr);
  EXPECT_EQ(Str(fields->Member("Guid")), "org-guid-1");
  EXPECT_EQ(Str(fields->Member("Name")), "my-org");
  const Value* quota = fields->Member("QuotaDefinition");
  ASSERT_NE(quota, nullptr);
  EXPECT_EQ(quota->Member("MemoryLimit")->i, 10240);
  // -1 and 10240 arrive as signed numbers and are read from `i`; the header's Seq below is
  // unsigned and is read from `u`.
  EXPECT_EQ(quota->Member("InstanceMemoryLimit")->i, -1);
  EXPECT_EQ(quota->Member("RoutesLimit")->i, 1000);
  EXPECT_TRUE(quota->Member("NonBasicServicesAllowed")->flag);

  auto error = DecodeAll(fixtures::Gob("access_token_error_answer"));
  ASSERT_TRUE(error) << error.error();
  ASSERT_EQ(error->size(), 2u);
  EXPECT_EQ(Str((*error)[0].Member("Error")), "token expired");
  // A call that failed is still followed by a body, an empty struct. It has to be read too, or it
  // would be taken for the header of the next answer.
  EXPECT_EQ((*error)[1].kind, Kind::Struct);
  EXPECT_TRUE((*error)[1].items.empty());

  auto seq = DecodeAll(fixtures::Gob("get_current_space_seq7_answer"));
  ASSERT_TRUE(seq) << seq.error();
  EXPECT_EQ((*seq)[0].Member("Seq")->u, 7u);
}

TEST(GobDecoder, ReadsGoCallWithSliceAndMap) {
  auto call = DecodeAll(fixtures::Gob("set_plugin_metadata_call"));
  ASSERT_TRUE(call) << call.error();
  ASSERT_EQ(call->size(), 2u);
  const Value& md = (*call)[1];
  EXPECT_EQ(Str(md.Member("Name")), "Corvane-Orbalog");
  EXPECT_EQ(md.Member("Version")->Member("Major")->i, 3);
  EXPECT_EQ(md.Member("Version")->Member("Build"), nullptr);
  // A struct whose fields are all zero is present but has no items, unlike the zero number Build
  // above, which is absent altogether.
  EXPECT_TRUE(md.Member("LibraryVersion")->items.empty());
  const Value* commands = md.Member("Commands");
  ASSERT_EQ(commands->items.size(), 1u);
  const Value& ob = commands->items[0];
  EXPECT_EQ(Str(ob.Member("Name")), "ob");
  EXPECT_EQ(ob.Member("Alias"), nullptr);
  EXPECT_EQ(Str(ob.Member("HelpText")), "Corvane Orbalog plug-in.");
  const Value* usage = ob.Member("UsageDetails");
  EXPECT_EQ(Str(usage->Member("Usage")), "cf ob [global options]");
  const Value* options = usage->Member("Options");
  // A map's items are flat, key and value in turn, so the single entry k: v makes two items.
  ASSERT_EQ(options->items.size(), 2u);
  EXPECT_EQ(options->items[0].text, "k");
  EXPECT_EQ(options->items[1].text, "v");
}

// Go writes a float's bytes reversed; a wrong byte order reads other numbers.
TEST(GobDecoder, ReadsGoFloats) {
  // A float travels as its 64 bits with the bytes reversed, as an unsigned number, so the trailing
  // zero bytes of round values cost nothing: 17.0 is 0x4031000000000000, sent as fe 31 40. No
  // rounding takes place, which is why the comparisons below are exact.
  auto got = DecodeAll(fixtures::Gob("float_values"));
  ASSERT_TRUE(got) << got.error();
  ASSERT_EQ(got->size(), 1u);
  const Value& v = (*got)[0];
  struct Case {
    const char* field;
    double want;
  } const cases[] = {
      {"Whole", 17.0},
      {"Half", 0.5},
      {"Third", 1.0 / 3},
      {"Smallest", std::numeric_limits<double>::denorm_min()},
      {"Largest", std::numeric_limits<double>::max()},
      {"Negative", -2.75},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    const Value* f = v.Member(c.field);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->kind, Kind::Float);
    EXPECT_EQ(f->f, c.want);
  }
  const Value* complex = v.Member("Complex");
  ASSERT_NE(complex, nullptr);
  EXPECT_EQ(complex->kind, Kind::Complex);
  // A complex number keeps its real part in `f`, the member a plain float uses, and the other part
  // in `imag`.
  EXPECT_EQ(complex->f, -1.5);
  EXPECT_EQ(complex->imag, 2.25);
}

TEST(GobCodec, RoundTripsEveryKind) {
  Encoder enc;
  TypeDef ints;
  ints.kind = Kind::Array;
  ints.elem = kInt;
  ints.len = 3;
  // Types are defined from the inside out, because an outer type names its elements and fields by
  // the ids Define returned.
  const std::int64_t ints_id = enc.Define(ints);
  TypeDef names;
  names.kind = Kind::Map;
  names.key = kString;
  names.elem = kUint;
  const std::int64_t names_id = enc.Define(names);
  TypeDef inner;
  inner.name = "Inner";
  inner.fields = {{"B", kBytes}, {"F", kFloat}, {"C", kComplex}};
  const std::int64_t inner_id = enc.Define(inner);
  TypeDef list;
  list.kind = Kind::Slice;
  list.elem = inner_id;
  const std::int64_t list_id = enc.Define(list);
  TypeDef outer;
  outer.name = "Outer";
  // "Zero" is given an empty string below and "Any" no value at all, so the value need not name
  // every field of its type.
  outer.fields = {{"Ok", kBool},     {"Ints", ints_id}, {"Names", names_id},
                  {"List", list_id}, {"Zero", kString}, {"Any", kInterface}};
  const std::int64_t outer_id = enc.Define(outer);

  Value bytes;
  bytes.kind = Kind::Bytes;
  // The length is given because the text starts with a NUL byte, at which a plain literal would
  // end.
  bytes.text = std::string("\0\xff", 2);
  Value f;
  f.kind = Kind::Float;
  f.f = 17.0;
  Value c;
  c.kind = Kind::Complex;
  c.f = -1.5;
  c.imag = 2.25;
  // Struct members are matched by name. The 0 in "Ints" and the empty struct in "List" must come
  // back in place: leaving out zeros applies to struct fields, not to elements, whose position
  // counts.
  const Value v = Value::Struct({
      Value::Bool(true).Named("Ok"),
      Value::List(Kind::Array, {Value::Int(-1), Value::Int(0), Value::Int(1 << 20)}).Named("Ints"),
      Value::List(Kind::Map, {Value::String("a"), Value::Uint(300)}).Named("Names"),
      Value::List(Kind::Slice, {Value::Struct({std::move(bytes).Named("B"), std::move(f).Named("F"),
                                               std::move(c).Named("C")}),
                                Value::Struct({})})
          .Named("List"),
      Value::String("").Named("Zero"),
  });
  std::string out;
  ASSERT_TRUE(enc.Encode(outer_id, v, out));
  ASSERT_TRUE(enc.Encode(kString, Value::String("after"), out));  // a singleton, no definitions

  auto got = DecodeAll(out);
  ASSERT_TRUE(got) << got.error();
  // Several type definitions precede the first value; Decode takes them in without returning them,
  // so just the two encoded values are counted.
  ASSERT_EQ(got->size(), 2u);
  const Value& back = (*got)[0];
  EXPECT_TRUE(back.Member("Ok")->flag);
  const Value* array = back.Member("Ints");
  ASSERT_EQ(array->items.size(), 3u);
  EXPECT_EQ(array->items[0].i, -1);
  EXPECT_EQ(array->items[2].i, 1 << 20);
  EXPECT_EQ(back.Member("Names")->items[1].u, 300u);
  const Value& first = back.Member("List")->items[0];
  EXPECT_EQ(first.Member("B")->text, std::string("\0\xff", 2));
  EXPECT_EQ(first.Member("F")->f, 17.0);
  EXPECT_EQ(first.Member("C")->f, -1.5);
  EXPECT_EQ(first.Member("C")->imag, 2.25);
  EXPECT_TRUE(back.Member("List")->items[1].items.empty());
  EXPECT_EQ(back.Member("Zero"), nullptr);  // zero values are not sent
  EXPECT_EQ((*got)[1].text, "after");
}

TEST(GobEncoder, RefusesValuesThatDoNotFitTheType) {
  Encoder enc;
  TypeDef t;
  t.fields = {{"N", kInt}};
  const std::int64_t id = enc.Define(t);
  std::string out;
  auto r = enc.Encode(id, Value::Struct({Value::String("x").Named("N")}), out);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "a string value given for type 2 (int)");
  // Nothing is appended on failure, not even the definition that would have come first, so the
  // caller's buffer holds no half message.
  EXPECT_TRUE(out.empty());
  // The failed value's definition was not written, so it goes with the next.
  ASSERT_TRUE(enc.Encode(id, Value::Struct({Value::Int(1).Named("N")}), out));
  // DecodeAll starts a fresh decoder that knows no user types, so it succeeds only if the
  // definition is in `out`.
  EXPECT_TRUE(DecodeAll(out)) << Hex(out);
}

TEST(GobDecoder, RejectsMalformedInput) {
  // A struct type 65 {A string} and a recursive type 66 {Next 66}.
  std::string struct65;
  std::string nested66;
  {
    Encoder enc;
    TypeDef a;
    a.fields = {{"A", kString}};
    ASSERT_TRUE(enc.Encode(enc.Define(a), Value::Struct({}), struct65));
    // The empty struct's message is the four bytes 03 ff 82 00: length 3, type id 65, end of
    // struct.
    struct65.resize(struct65.size() - 4);  // drop the value, keep the definition
  }
  {
    TypeDef node;
    // The field names the type's own id, so the id has to be known beforehand. The message is
    // therefore put together by hand: length, the negative id that marks a definition, then the
    // type as a value of kWireType.
    node.fields = {{"Next", 66}};
    std::string body;
    AppendInt(body, -66);
    ASSERT_TRUE(wire::EncodeValue(Types(), wire::kWireType, wire::ToWire(66, node), body));
    AppendUint(nested66, body.size());
    nested66 += body;
  }
  std::string deep = nested66;  // a value 100 levels deep
  {
    std::string body;
    AppendInt(body, 66);
    // Each 01 steps into field Next of a new inner struct, and each 00 ends a struct. With the
    // outermost one there are 101 to end, so the value is well formed and its depth is all that is
    // wrong.
    body.append(100, '\x01');
    body.append(101, '\x00');
    AppendUint(deep, body.size());
    deep += body;
  }
  // An array type 65 [3]int, and a struct type 65 {A, B string}.
  std::string array65;
  {
    TypeDef ints;
    ints.kind = Kind::Array;
    ints.elem = kInt;
    ints.len = 3;
    std::string body;
    AppendInt(body, -65);
    ASSERT_TRUE(wire::EncodeValue(Types(), wire::kWireType, wire::ToWire(65, ints), body));
    AppendUint(array65, body.size());
    array65 += body;
  }
  std::string pair65;
  {
    Encoder enc;
    TypeDef ab;
    ab.fields = {{"A", kString}, {"B", kString}};
    ASSERT_TRUE(enc.Encode(enc.Define(ab), Value::Struct({}), pair65));
    pair65.resize(pair65.size() - 4);  // drop the value, keep the definition
  }
  // The definition of struct65 with one byte more inside its message, then
  // a value that would be read if that byte were let through.
  std::string padded65 = struct65;
  // The first byte is the message length, and one byte holds at most 0x7f. Below that, adding 1
  // still gives a one-byte length.
  ASSERT_LT(static_cast<unsigned char>(padded65[0]), 0x7f);
  padded65[0] = static_cast<char>(padded65[0] + 1);
  // The first 0x00 is the byte the longer length now covers; 03 ff 82 00 after it is a sound empty
  // value of type 65.
  padded65 += Raw({0x00, 0x03, 0xff, 0x82, 0x00});
  std::string many_types;
  // The loop runs kMaxTypes + 1 times with ids from 65 upwards, so the last definition is the
  // first one over the limit.
  for (int i = 0; i <= static_cast<int>(kMaxTypes); ++i) {
    std::string body;
    AppendInt(body, -(65 + i));
    TypeDef t;
    ASSERT_TRUE(wire::EncodeValue(Types(), wire::kWireType, wire::ToWire(65 + i, t), body));
    AppendUint(many_types, body.size());
    many_types += body;
  }

  struct Case {
    const char* name;
    std::string bytes;
    std::string want;
  };
  // In the raw messages the first byte is the length, then comes the type id doubled: 0c is 6, a
  // string, and ff 82 is 65. A lone value has 00 before it. In "type id too wide", fb announces
  // five bytes holding 2^32, so the id is 2^31, just beyond 32 signed bits. In "field beyond
  // type", counting starts before field 0, so a step of 2 lands on field 1 of a type that has only
  // field 0.
  const Case cases[] = {
      {"empty input", "", "the input ends before a value"},
      {"definition without value", struct65, "the input ends after a type definition"},
      {"length cut short", Raw({0xfe, 0x01}), "the input ends inside a message length"},
      {"message cut short", Raw({0x05, 0x0c, 0x00}), "the input ends inside a message"},
      {"length longer than 8 bytes", Raw({0xf7, 1, 1, 1, 1, 1, 1, 1, 1, 1}),
       "a message length longer than 8 bytes"},
      {"huge message", Raw({0xfc, 0x7f, 0xff, 0xff, 0xff}),
       "a message of 2147483647 bytes is too large"},
      {"empty message", Raw({0x00}), "an empty message"},
      {"undefined type", Raw({0x03, 0xff, 0x82, 0x00}), "type id 65 is not defined"},
      {"type id too wide", Raw({0x07, 0xfb, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00}),
       "a type id out of range"},
      {"reserved id", Raw({0x06, 0x01, 0x03, 0x01, 0x00, 0x00, 0x00}),
       "a type definition uses the reserved id 1"},
      {"string count beyond data", Raw({0x04, 0x0c, 0x00, 0x09, 0x41}),
       "a count of 9 exceeds the 1 bytes left"},
      {"singleton not field 0", Raw({0x03, 0x0c, 0x01, 0x00}), "a lone value that is not field 0"},
      {"field beyond type", struct65 + Raw({0x05, 0xff, 0x82, 0x02, 0x00, 0x00}),
       "a field number beyond the 1 fields of its type"},
      {"struct not terminated", struct65 + Raw({0x05, 0xff, 0x82, 0x01, 0x01, 0x41}),
       "the data ends inside a value"},
      {"extra bytes after value", Raw({0x04, 0x0c, 0x00, 0x00, 0x00}), "extra bytes after a value"},
      {"extra bytes after definition", padded65, "extra bytes after a type definition"},
      // Two elements of a [3]int, and four.
      {"array too short", array65 + Raw({0x06, 0xff, 0x82, 0x00, 0x02, 0x02, 0x04}),
       "an array value of the wrong length"},
      {"array too long", array65 + Raw({0x08, 0xff, 0x82, 0x00, 0x04, 0x02, 0x04, 0x06, 0x08}),
       "an array value of the wrong length"},
      // Field B, then a delta of 2^64-1 that would wrap round to field A.
      {"field numbers backwards",
       pair65 + Raw({0x11, 0xff, 0x82, 0x02, 0x01, 0x62, 0xf8, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x01,
                     0x61, 0x00}),
       "a field number beyond the 2 fields of its type"},
      {"defined twice", struct65 + struct65, "type id 65 is defined twice"},
      {"nested too deeply", deep, "the value is nested too deeply"},
      {"too many definitions", many_types, "too many type definitions"},
      {"number longer than 8 bytes", Raw({0x0b, 0x0c, 0x00, 0xf7, 1, 1, 1, 1, 1, 1, 1, 1}),
       "a number longer than 8 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StringSource src(c.bytes);
    Decoder dec(src);
    // One call is enough even where a good definition comes first, because Decode goes on past
    // definitions until it has a value or an error.
    auto v = dec.Decode();
    ASSERT_FALSE(v);
    EXPECT_EQ(v.error(), c.want);
  }
}

// After a failure the stream's place is unknown, so a sound answer that
// follows is not taken for the next value.
TEST(GobDecoder, StaysFailedAfterAFailure) {
  // The broken message announces four bytes, but its empty string takes only three (0c 00 00).
  const std::string bytes = Raw({0x04, 0x0c, 0x00, 0x00, 0x00}) + fixtures::Gob("api_endpoint_answer");
  StringSource src(bytes);
  Decoder dec(src);
  // Each call must repeat the first error word for word, neither reading the sound answer nor
  // reporting the end of the input.
  for (int call = 0; call < 3; ++call) {
    SCOPED_TRACE(call);
    auto v = dec.Decode();
    ASSERT_FALSE(v);
    EXPECT_EQ(v.error(), "extra bytes after a value");
  }
}

// Whatever the damage, decoding ends with a value or an error (the sanitizer
// build turns an overrun into a failure).
TEST(GobDecoder, SurvivesTruncationAndCorruption) {
  const std::string whole = fixtures::Gob("get_current_org_answer");
  // n stops short of the full size, so each prefix lacks at least one byte of the body's message.
  // The empty prefix is included and must give an error.
  for (std::size_t n = 0; n < whole.size(); ++n) {
    SCOPED_TRACE(n);
    auto got = DecodeAll(whole.substr(0, n));
    // A prefix may hold the header alone, never the whole answer.
    if (got) {
      EXPECT_LT(got->size(), 2u);
    }
  }
  // The fixed seed makes every run damage the same bytes, so a failure can be repeated.
  std::mt19937 rng(7);
  for (int round = 0; round < 1000; ++round) {
    std::string bytes = whole;
    // Up to three bytes change, fewer if a position is drawn twice or a byte gets its old value.
    // The result is not checked, since damaged bytes may still form a valid value.
    for (int k = 0; k < 3; ++k) bytes[rng() % bytes.size()] = static_cast<char>(rng());
    (void)DecodeAll(bytes);
  }
}

}  // namespace
}  // namespace ob::gob
