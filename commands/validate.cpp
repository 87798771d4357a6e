// The profile validate command (being built).
#include "commands/pending.h"
#include "commands/profile.h"

namespace ob {
Result profile_validate(Context&) { return NotAvailableYet(); }
}  // namespace ob
