#pragma once

#include "lib/command_table.hpp"

namespace quillmor::commands {

// hardware_start, hardware_stop, hardware_stop_one, hardware_sessions, hardware_status,
// hardware_diagnostics: all asynchronous, all over the supervisor `sup`.
void register_hardware_session_commands(CommandTable& table);

}  // namespace quillmor::commands
