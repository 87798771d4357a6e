// Host answers: the first byte picks the host operation and how the bytes
// arrive (one at a time up to 128 per read); the rest is what the host sends
// back on the connection. The same bytes also go through a bare decoder.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "shell/host/gob.h"
#include "shell/host/host.h"

namespace {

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view answer(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::size_t chunk = std::size_t{1} << ((data[0] >> 3) & 7);
  CallHost(data[0] % 6, answer, chunk);

  ob::gob::StringSource src(answer);
  ob::gob::Decoder dec(src);
  for (int i = 0; i < 64; ++i) {
    if (!dec.Decode()) break;
  }
  return 0;
}
