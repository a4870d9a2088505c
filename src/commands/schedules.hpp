#pragma once

#include "lib/command_table.hpp"

namespace quillmor::commands {

// Schedules created on this machine before the cloud knows them, and the local side of each step
// of a batch's life.
void register_schedule_commands(CommandTable& table);

}  // namespace quillmor::commands
