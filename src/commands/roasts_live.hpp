#pragma once

#include "lib/command_table.hpp"

namespace quillmor::commands {

// The roast in progress that the core keeps for the page.
void register_live_roast_commands(CommandTable& table);

}  // namespace quillmor::commands
