#pragma once

#include "lib/command_table.hpp"

namespace quillmor::commands {

// Cupping evaluations: the cloud's, kept locally, and those entered on this machine.
void register_cupping_commands(CommandTable& table);

}  // namespace quillmor::commands
