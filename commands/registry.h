// The registration functions of the command areas and the two command sets
// they append to.
#pragma once

#include <mutex>
#include <vector>

#include "shell/command.h"

namespace ob {

extern std::vector<Command> V2Commands;
extern std::vector<Command> V3Commands;
extern std::mutex CommandsMutex;

void V2CommandsAppend(std::vector<Command> cmds);
void V3CommandsAppend(std::vector<Command> cmds);

// Start-up values the registrations use (computed once, before the tree).
struct StartupDates {
  std::string today;          // local date, YYYY-MM-DD
  std::string thirteen_back;  // local date of now minus 312 hours
};
const StartupDates& Dates();

void init_profile();   // version 2
void init_setting();   // version 2
void init_trail();     // version 2
void init_register();  // version 3, administrator
void init_token();     // version 3, administrator
void init_trail_v3();  // version 3, administrator
void init_events();    // version 3
void init_session();   // version 3

}  // namespace ob
