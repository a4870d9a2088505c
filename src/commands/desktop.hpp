#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "lib/command_table.hpp"
#include "lib/error.hpp"

namespace quillmor::shell {
class HostWindow;
}

namespace quillmor::commands {

// The screenshots folder ("Quillmor" in the Pictures folder), created on every use.
Result<std::filesystem::path> screenshots_dir();

// Captures the window's content into "quillmor-screenshot-<secs>.png" in the screenshots folder and
// answers its path. The menu item runs this too. A capture in a second that already has one gets
// a counter ("…-<secs>-2.png") instead of replacing it.
Result<std::filesystem::path> capture_screenshot(shell::HostWindow* window);

// Shows the screenshots folder in the file manager and answers its path (menu item and command).
Result<std::filesystem::path> open_screenshots_dir();

// Writes a chart image rendered by the page as "quillmor-chart-<secs>.png".
Result<std::filesystem::path> save_chart_png(const std::vector<std::uint8_t>& bytes);

// Screenshots, chart images, printing, the screenshots folder and revealing files.
void register_desktop_commands(CommandTable& table);

}  // namespace quillmor::commands
