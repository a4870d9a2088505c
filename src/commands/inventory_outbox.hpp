/*
 * Declares the function that adds the outbox commands to a table.
 */
#pragma once

#include "lib/command_table.hpp"

namespace quillmor::commands {

void register_outbox_commands(CommandTable& table);

}  // namespace quillmor::commands
