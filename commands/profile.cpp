// Handlers of the profile commands on the service (being built).
#include "commands/pending.h"
#include "commands/profile.h"

namespace ob {
Result profile_create(Context&) { return NotAvailableYet(); }
Result profile_delete(Context&) { return NotAvailableYet(); }
Result profile_list(Context&) { return NotAvailableYet(); }
Result profile_show(Context&) { return NotAvailableYet(); }
}  // namespace ob
