// Undoing gzip and deflate: a stream that stops before its end is an error,
// also when every byte that came decoded cleanly.
#include "client/decoder.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

namespace ob {
namespace {

// `text` compressed with the window bits given (31: gzip, 15: zlib, -15: raw).
std::string Compress(const std::string& text, int window) {
  z_stream z{};
  EXPECT_EQ(deflateInit2(&z, 6, Z_DEFLATED, window, 8, Z_DEFAULT_STRATEGY), Z_OK);
  std::string out(deflateBound(&z, text.size()) + 64, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  z.avail_in = static_cast<uInt>(text.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

struct Outcome {
  std::string text;
  std::string error;  // of Decode or Finish
};

// Feeds `coded` in pieces of `piece` bytes, reading out at most 1000 bytes
// at a time, as the transfer does.
Outcome Feed(std::string_view coding, const std::string& coded, size_t piece) {
  auto decoder = Decoder::For(coding);
  if (!decoder) return {"", decoder.error()};
  Outcome o;
  std::string in;
  for (size_t at = 0; at < coded.size() || !in.empty();) {
    if (at < coded.size()) {
      in += coded.substr(at, piece);
      at += piece;
    }
    const size_t before = in.size() + o.text.size();
    if (auto ok = (*decoder)->Decode(in, o.text, 1000); !ok) return {o.text, ok.error()};
    if (at >= coded.size() && in.size() + o.text.size() == before) break;  // stuck: no more input
  }
  if (auto ok = (*decoder)->Finish(); !ok) o.error = ok.error();
  return o;
}

TEST(Decoder, WholeStreamsDecodeAndCutOnesFail) {
  std::string text;
  for (int i = 0; i < 20000; ++i) text += std::to_string(i * 7919 % 10007) + ",";
  const std::string gz = Compress(text, 31), zl = Compress(text, 15), raw = Compress(text, -15);
  struct Case {
    const char* name;
    const char* coding;
    std::string coded;
    std::string text;   // decoded
    bool fails;
  } kCases[] = {
      {"gzip", "gzip", gz, text, false},
      {"x-gzip, any case", " X-GZip", gz, text, false},
      {"two gzip members", "gzip", gz + Compress("tail", 31), text + "tail", false},
      {"zlib deflate", "deflate", zl, text, false},
      {"raw deflate", "deflate", raw, text, false},
      {"empty body", "gzip", "", "", false},
      {"gzip cut before its trailer", "gzip", gz.substr(0, gz.size() - 4), text, true},
      {"gzip cut in the middle", "gzip", gz.substr(0, gz.size() / 2), "", true},
      {"deflate cut", "deflate", zl.substr(0, zl.size() - 1), "", true},
      {"one byte of deflate", "deflate", zl.substr(0, 1), "", true},
      {"garbage after deflate", "deflate", zl + "x", text, true},
      {"not gzip at all", "gzip", "plain text, not compressed", "", true},
  };
  for (const Case& c : kCases) {
    for (size_t piece : {size_t{1}, size_t{7}, size_t{65536}}) {
      SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(piece));
      Outcome o = Feed(c.coding, c.coded, piece);
      EXPECT_EQ(!o.error.empty(), c.fails) << o.error;
      if (!c.fails) {
        EXPECT_EQ(o.text, c.text);
      }
      // What was decoded before a failure is a true prefix.
      EXPECT_TRUE((text + "tail").starts_with(o.text));
    }
  }
}

TEST(Decoder, NoneForIdentityAndAnErrorForUnknownCodings) {
  EXPECT_EQ(*Decoder::For(""), nullptr);
  EXPECT_EQ(*Decoder::For("identity"), nullptr);
  auto br = Decoder::For("br");
  ASSERT_FALSE(br.has_value());
  EXPECT_EQ(br.error(), "unsupported content coding \"br\"");
}

}  // namespace
}  // namespace ob
