// Handlers of the stream and download commands (being built).
#include "commands/events.h"
#include "commands/pending.h"

namespace ob {
Result events_stream(Context&) { return NotAvailableYet(); }
Result events_download(Context&) { return NotAvailableYet(); }
}  // namespace ob
