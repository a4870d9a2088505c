#pragma once

#include <string>

#include "lib/command_table.hpp"
#include "lib/json.hpp"

namespace quillmor::commands {

// The answer of a command that produced one outbox event: {"didadir_event_uuid": uuid}.
Value respond_event_uuid(const std::string& event_uuid);

// Suppliers and beans created and edited on this machine.
void register_catalogue_local_commands(CommandTable& table);
// Green lots received and changed on this machine.
void register_lot_commands(CommandTable& table);

}  // namespace quillmor::commands
