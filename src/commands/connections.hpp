#pragma once

#include "hardware/profile/profile.hpp"
#include "lib/app.hpp"
#include "lib/command_table.hpp"

namespace quillmor::commands {

// connection_start_usb, connection_stop, connection_active_port
void register_connection_commands(CommandTable& table);

// A hardware test, scan or session comes before the live screen's USB-serial feed: stops the feed
// when it holds the serial port the profile names, so that opening it is not refused as busy.
// Nothing for other profiles, or where no feed is kept. Blocks while the feed's driver ends (up to
// about 2 seconds).
void release_port_for_hardware(const App& app, const hardware::HardwareProfile& profile);

}  // namespace quillmor::commands
