#pragma once

#include "lib/command_table.hpp"

namespace quillmor::commands {

// The local copy of the cloud's coffee profiles, and profiles made on this machine.
void register_coffee_profile_commands(CommandTable& table);

}  // namespace quillmor::commands
