#pragma once

#include "lib/command_table.hpp"

namespace quillmor::commands {

// Snapshot backups and their manifest, restore, reset and the reset log.
void register_backup_commands(CommandTable& table);

}  // namespace quillmor::commands
