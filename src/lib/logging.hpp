#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "lib/log_filter.hpp"

namespace quillmor::log {

// Targets keep the system's own module paths: they are output, not C++ names.
inline constexpr std::string_view kLib = "quillmor_didadir_lib";
inline constexpr std::string_view kDb = "quillmor_didadir_lib::db";
inline constexpr std::string_view kHardware = "quillmor_didadir_lib::hardware";
inline constexpr std::string_view kDiscovery = "quillmor_didadir_lib::discovery";
inline constexpr std::string_view kUsbSerial = "quillmor_didadir_lib::connections::usb_serial";
inline constexpr std::string_view kShell = "quillmor_didadir_lib::shell";

struct Field {
  std::string name;
  std::string value;
};

struct Settings {
  Filter filter;
  bool colour;
};

// Reads the filter variable and NO_COLOR the way start-up does.
Settings settings_from_environment();

// The settings the process-wide logger writes with; before it is installed, those of the environment.
Settings current_settings();

// Installs the process-wide logger on standard output. A second call keeps the first logger.
void init_logging();
// Installs the logger with explicit settings.
void init_logging(const Settings& settings);

bool enabled(std::string_view target, Level level);
void event(Level level, std::string_view target, std::string_view message, std::initializer_list<Field> fields = {});

inline void info(std::string_view target, std::string_view message, std::initializer_list<Field> fields = {}) {
  event(Level::info, target, message, fields);
}
inline void warn(std::string_view target, std::string_view message, std::initializer_list<Field> fields = {}) {
  event(Level::warn, target, message, fields);
}
inline void error(std::string_view target, std::string_view message, std::initializer_list<Field> fields = {}) {
  event(Level::error, target, message, fields);
}
inline void debug(std::string_view target, std::string_view message, std::initializer_list<Field> fields = {}) {
  event(Level::debug, target, message, fields);
}

// A text in double quotes with quotes, backslashes and control characters escaped.
std::string quoted(std::string_view text);

}  // namespace quillmor::log
