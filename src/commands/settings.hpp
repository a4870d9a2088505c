#pragma once

#include <string_view>

#include "lib/app.hpp"
#include "lib/command_table.hpp"

namespace quillmor::commands {

void register_settings_commands(CommandTable& table);

// Every page on this core keeps its own copy of the settings: each hears of a stored change, so a
// page left open shows what another page (or a restored database) chose. One key and its value,
// or, without a key, that the whole table may have changed.
void tell_pages_setting_stored(App& app, std::string_view key, std::string_view value);
void tell_pages_settings_replaced(App& app);

}  // namespace quillmor::commands
