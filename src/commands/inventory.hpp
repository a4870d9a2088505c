#pragma once

#include "lib/command_table.hpp"

namespace quillmor::commands {

// The catalogue mirror (lists, upserts, local-data check, wipe).
void register_inventory_commands(CommandTable& table);

}  // namespace quillmor::commands
