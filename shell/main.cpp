// The plugin executable: the host starts it once per request.
#include "platform/files.h"
#include "shell/ob_cli.h"

int main(int argc, char** argv) {
  ob::platform::PrepareStandardStreams();
  return ob::PluginMain(argc, argv);
}
