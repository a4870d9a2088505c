#pragma once

#include "lib/command_table.hpp"

namespace quillmor::commands {

// The local archive of finished roasts.
void register_roast_commands(CommandTable& table);

}  // namespace quillmor::commands
