// Host answers: the first byte picks the host operation and how the bytes
// arrive (one at a time up to 128 per read); the rest is what the host sends
// back on the connection. The same bytes also go through a bare decoder.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/host_stand_in.h"
#include "shell/gob.h"
#include "shell/host.h"

namespace {

void CallHost(int op) {
  ob::host::Connection c("1");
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
  ob::fuzz::SetHostAnswer(answer, chunk);
  CallHost(data[0] % 6);

  ob::gob::StringSource src(answer);
  ob::gob::Decoder dec(src);
  for (int i = 0; i < 64; ++i) {
    if (!dec.Decode()) break;
  }
  return 0;
}
