#pragma once

#include "lib/command_table.hpp"

namespace quillmor::commands {

// hardware_test, hardware_register_scan, hardware_discover and hardware_export_diagnostics.
void register_hardware_tool_commands(CommandTable& table);

}  // namespace quillmor::commands
