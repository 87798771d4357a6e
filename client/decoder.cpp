// gzip and deflate through zlib.
#include "client/decoder.h"
#include "util/ascii.h"

#include <zlib.h>

#include <algorithm>
#include <cctype>

namespace ob {
namespace {

// Drops blanks anywhere in the value, so that " GZIP" compares equal to "gzip".
std::string LowerWithoutBlanks(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c != ' ' && c != '\t') out += static_cast<char>(ToLower(c));
  }
  return out;
}

// The zlib state lives across Decode calls, so a body may arrive in pieces of any size. Its setup
// waits for the first bytes, since these choose the format for deflate.
class ZlibDecoder final : public Decoder {
 public:
  // `gzip`: gzip members, one after another; otherwise zlib-wrapped deflate,
  // or raw deflate when the first bytes show no zlib header (some servers
  // send that under the name "deflate").
  explicit ZlibDecoder(bool gzip) : gzip_(gzip) {}
  ~ZlibDecoder() override {
    if (started_) inflateEnd(&z_);
  }

  std::expected<void, std::string> Decode(std::string& in, std::string& out, size_t limit) override {
    if (!in.empty()) fed_ = true;
    size_t used = 0;
    const size_t room_start = out.size();
    // The limit counts only what this call appends, not what `out` already held. Input left over
    // when it is reached stays in `in` for the next call.
    while (used < in.size() && out.size() - room_start < limit) {
      if (ended_) {
        // Only gzip allows another member after the first.
        if (!gzip_) return std::unexpected(std::string("data after the end of the compressed body"));
        // Done only once more input is there, so that after a complete last member ended_ stays
        // true for Finish.
        inflateReset(&z_);
        ended_ = false;
      }
      if (!started_) {
        // A lone first byte stays in `in` until the second arrives; fed_ is already set, so a body
        // of one byte still fails in Finish.
        if (!gzip_ && in.size() - used < 2) break;  // the zlib header's two bytes decide
        // Adding 16 makes zlib expect a gzip wrapper; a negative window, set below, means raw
        // deflate without any.
        int window = gzip_ ? 16 + MAX_WBITS : MAX_WBITS;
        if (!gzip_ && !LooksLikeZlib(std::string_view(in).substr(used))) window = -MAX_WBITS;
        if (inflateInit2(&z_, window) != Z_OK) return std::unexpected(std::string("out of memory"));
        started_ = true;
      }
      const size_t want = std::min<size_t>(limit - (out.size() - room_start), 64 * 1024);
      const size_t before = out.size();
      out.resize(before + want);
      z_.next_in = reinterpret_cast<Bytef*>(in.data() + used);
      // avail_in is narrower than size_t on 64-bit systems, so one pass offers at most 1 GiB and
      // the loop takes the rest.
      z_.avail_in = static_cast<uInt>(std::min<size_t>(in.size() - used, 1u << 30));
      z_.next_out = reinterpret_cast<Bytef*>(out.data() + before);
      z_.avail_out = static_cast<uInt>(want);
      const uInt avail_in = z_.avail_in;
      const int rc = inflate(&z_, Z_NO_FLUSH);
      used += avail_in - z_.avail_in;
      // Cuts `out` back to what inflate wrote: with 65536 bytes offered and 60000 left free, 5536
      // remain.
      out.resize(before + (want - z_.avail_out));
      if (rc == Z_STREAM_END) {
        ended_ = true;
        continue;
      }
      if (rc != Z_OK && rc != Z_BUF_ERROR) {
        in.erase(0, used);
        return std::unexpected(std::string("cannot decode the ") + (gzip_ ? "gzip" : "deflate") +
                               " body: " + (z_.msg != nullptr ? z_.msg : "invalid data"));
      }
      // No progress despite free output space means that the input is too short; with the space
      // used up, the loop goes on instead.
      if (rc == Z_BUF_ERROR && z_.avail_out != 0) break;  // needs more input
    }
    in.erase(0, used);
    return {};
  }

  std::expected<void, std::string> Finish() const override {
    // An empty body carries no coded stream at all.
    if (ended_ || !fed_) return {};
    return std::unexpected(std::string("the ") + (gzip_ ? "gzip" : "deflate") +
                           " body ended before its end");
  }

 private:
  static bool LooksLikeZlib(std::string_view head) {
    if (head.size() < 2) return true;
    const auto a = static_cast<unsigned char>(head[0]), b = static_cast<unsigned char>(head[1]);
    // A zlib header has method 8 in its low four bits and, read as a big-endian 16-bit number, is
    // a multiple of 31: 0x789c is 30876, or 31 * 996.
    return (a & 0x0f) == 8 && ((a << 8) | b) % 31 == 0;
  }

  bool gzip_;
  bool started_ = false;
  bool ended_ = false;
  bool fed_ = false;  // some coded byte arrived
  z_stream z_{};
};

}  // namespace

std::expected<std::unique_ptr<Decoder>, std::string> Decoder::For(std::string_view content_encoding) {
  const std::string coding = LowerWithoutBlanks(content_encoding);
  if (coding.empty() || coding == "identity") return nullptr;
  if (coding == "gzip" || coding == "x-gzip") return std::make_unique<ZlibDecoder>(true);
  if (coding == "deflate") return std::make_unique<ZlibDecoder>(false);
  // A list such as "gzip, deflate" ends here too, as only single codings are matched.
  return std::unexpected("unsupported content coding \"" + std::string(content_encoding) + "\"");
}

}  // namespace ob
