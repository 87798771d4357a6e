// The plugin executable: the host starts it once per request.
#include "shell/ob_cli.h"

int main(int argc, char** argv) { return ob::PluginMain(argc, argv); }
