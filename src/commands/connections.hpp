#pragma once

#include "lib/command_table.hpp"

namespace quillmor::commands {

// connection_start_usb, connection_stop, connection_active_port
void register_connection_commands(CommandTable& table);

}  // namespace quillmor::commands
