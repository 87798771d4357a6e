// The registration table. Adding a command area: write commands/<area>.cpp
// with its registration function, declare that function here and add its row.
#include "commands/registry.h"

namespace ob {

// Each defined in commands/<area>.cpp.
std::vector<Command> profile_commands();
std::vector<Command> setting_commands();
std::vector<Command> trail_commands();
std::vector<Command> register_commands();
std::vector<Command> token_commands();
std::vector<Command> trail_v3_commands();
std::vector<Command> events_commands();
std::vector<Command> session_commands();

namespace {
constexpr Registration kRegistrations[] = {
    {profile_commands, CommandSet::V2, false},
    {setting_commands, CommandSet::V2, false},
    {trail_commands, CommandSet::V2, false},
    {register_commands, CommandSet::V3, true},
    {token_commands, CommandSet::V3, true},
    {trail_v3_commands, CommandSet::V3, true},
    {events_commands, CommandSet::V3, false},
    {session_commands, CommandSet::V3, false},
};
}  // namespace

std::span<const Registration> Registrations() { return kRegistrations; }

}  // namespace ob
