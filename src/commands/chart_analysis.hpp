/*
 * Declares the function that adds the chart analysis commands to a table.
 */
#pragma once

#include "lib/command_table.hpp"

namespace quillmor::commands {

void register_chart_analysis_commands(CommandTable& table);

}  // namespace quillmor::commands
