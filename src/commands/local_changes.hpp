#pragma once

#include "lib/command_table.hpp"

namespace quillmor::commands {

// Suppliers and beans created and edited on this machine.
void register_catalogue_local_commands(CommandTable& table);
// Green lots received and changed on this machine.
void register_lot_commands(CommandTable& table);

}  // namespace quillmor::commands
