#pragma once

#include "lib/command_table.hpp"

namespace quillmor {

// Fills the table with every command the program has.
void register_all_commands(CommandTable& table);

}  // namespace quillmor
