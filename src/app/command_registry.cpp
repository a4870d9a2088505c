/*
 * Fills a command table by passing it to one registration function per command area, keeping no
 * state of its own. The program calls it once its database is a shared state, and before it adds
 * the shell's commands to the same table. The settings bench calls it before its database is
 * managed, so registering must not depend on shared states being there. The registration calls
 * give no result to check here, so a failure would not be noticed at this point.
 */
#include "app/command_registry.hpp"

#include "commands/app_update.hpp"
#include "commands/backups.hpp"
#include "commands/desktop.hpp"
#include "commands/chart_analysis.hpp"
#include "commands/inventory.hpp"
#include "commands/inventory_outbox.hpp"
#include "commands/hardware_profiles.hpp"
#include "commands/schedules.hpp"
#include "commands/connections.hpp"
#include "commands/discovery.hpp"
#include "commands/hardware_sessions.hpp"
#include "commands/roasts.hpp"
#include "commands/roasts_live.hpp"
#include "commands/coffee_profiles.hpp"
#include "commands/cuppings.hpp"
#include "commands/hardware_tools.hpp"
#include "commands/settings.hpp"

namespace quillmor {

// One line per area; an area joins when its commands really work.
void register_all_commands(CommandTable& table) {
  commands::register_settings_commands(table);
  commands::register_chart_analysis_commands(table);
  commands::register_inventory_commands(table);
  commands::register_outbox_commands(table);
  commands::register_backup_commands(table);
  commands::register_desktop_commands(table);
  commands::register_app_update_commands(table);
  commands::register_hardware_profile_commands(table);
  commands::register_schedule_commands(table);
  commands::register_discovery_commands(table);
  commands::register_connection_commands(table);
  commands::register_hardware_session_commands(table);
  commands::register_roast_commands(table);
  commands::register_live_roast_commands(table);
  commands::register_coffee_profile_commands(table);
  commands::register_cupping_commands(table);
  commands::register_hardware_tool_commands(table);
}

}  // namespace quillmor
