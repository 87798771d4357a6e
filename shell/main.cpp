// The plugin executable: the host starts it once per request.
#include <cstdio>
#include <cstring>

#include "platform/files.h"
#include "platform/standard_descriptors.h"
#include "shell/ob_cli.h"

int main(int argc, char** argv) {
  // Before any file is opened, so that none takes the number of a closed
  // standard descriptor. Without the null device nothing is safe to write;
  // this runs before the catalogues are read, so the text is the system's
  // kind, in English.
  if (const int e = ob::platform::OpenClosedStandardDescriptors(); e != 0) {
    std::fprintf(stderr, "cannot open the null device: %s\n", std::strerror(e));
    return 1;
  }
  ob::platform::PrepareStandardStreams();
  return ob::PluginMain(argc, argv);
}
