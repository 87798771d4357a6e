// trail send, version 2 (being built).
#include "commands/pending.h"
#include "commands/trail.h"

namespace ob {
Result trail_send(Context&) { return NotAvailableYet(); }
}  // namespace ob
