#pragma once

#include "lib/command_table.hpp"

namespace quillmor::commands {

// hardware_profile_validate, hardware_profile_export and hardware_presets.
void register_hardware_profile_commands(CommandTable& table);

}  // namespace quillmor::commands
