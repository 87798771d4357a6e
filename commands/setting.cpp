// setting create (being built).
#include "commands/pending.h"
#include "commands/setting.h"

namespace ob {
Result setting_create(Context&) { return NotAvailableYet(); }
}  // namespace ob
