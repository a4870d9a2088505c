#pragma once

#include "lib/command_table.hpp"

namespace quillmor::commands {

// discovery_snapshot
void register_discovery_commands(CommandTable& table);

}  // namespace quillmor::commands
