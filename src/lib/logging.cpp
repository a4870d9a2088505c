/*
 * Installs one logger for the process and writes each log line through it to standard output.
 * init_logging stores the settings and the logger together; enabled and event take a snapshot of
 * that pair and ask its filter. Until init_logging has run, event drops what it is given and
 * enabled answers false. The level, target and fields are laid out here, while spdlog adds the
 * time stamp and does the writing.
 */
#include "lib/logging.hpp"

#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>

#include "lib/text.hpp"
#include "lib/utf8.hpp"

namespace quillmor::log {
namespace {

struct Installed {
  Settings settings;
  std::shared_ptr<spdlog::logger> logger;
};

// Built on first use, so it is ready even for a call made while other static objects are being
// initialised.
std::mutex& install_mutex() {
  static std::mutex m;
  return m;
}
// The process-wide logger; written once by init_logging, read by every thread afterwards.
std::shared_ptr<const Installed>& installed() {
  static std::shared_ptr<const Installed> value;
  return value;
}

// Copies the pointer under the lock; the caller then reads the constant object without it, and the
// copy keeps it alive.
std::shared_ptr<const Installed> current() {
  std::lock_guard lock(install_mutex());
  return installed();
}

const char* level_colour(Level level) {
  switch (level) {
    case Level::trace: return "\x1b[35m";
    case Level::debug: return "\x1b[34m";
    case Level::info: return "\x1b[32m";
    case Level::warn: return "\x1b[33m";
    case Level::error: return "\x1b[31m";
    default: return "";
  }
}

}  // namespace

Settings settings_from_environment() {
  Settings settings{Filter::default_filter(), true};
  // A variable that is unset, is not valid UTF-8 or does not parse leaves the default filter in
  // place.
  if (const char* level_text = std::getenv("SPDLOG_LEVEL"); level_text && is_valid_utf8(level_text)) {
    if (auto parsed = Filter::parse(level_text)) settings.filter = std::move(*parsed);
  }
  // An empty NO_COLOR counts as not set.
  if (const char* no_colour = std::getenv("NO_COLOR"); no_colour && *no_colour && is_valid_utf8(no_colour)) {
    settings.colour = false;
  }
  return settings;
}

Settings current_settings() {
  auto inst = current();
  return inst ? inst->settings : settings_from_environment();
}

void init_logging() { init_logging(settings_from_environment()); }

void init_logging(const Settings& settings) {
  std::lock_guard lock(install_mutex());
  if (installed()) return;  // one logger per process; a second install is ignored
  auto logger = std::make_shared<spdlog::logger>("quillmor", std::make_shared<spdlog::sinks::stdout_sink_mt>());
  // Time stamps are UTC in RFC 3339 form; the rest of the line is ours.
  logger->set_formatter(std::make_unique<spdlog::pattern_formatter>("%Y-%m-%dT%H:%M:%S.%fZ %v",
                                                                    spdlog::pattern_time_type::utc));
  // The filter has already decided by the time a line gets here, so spdlog must hold nothing back.
  // Flushing from trace upwards sends each line out at once.
  logger->set_level(spdlog::level::trace);
  logger->flush_on(spdlog::level::trace);
  installed() = std::make_shared<Installed>(Installed{settings, logger});
}

bool enabled(std::string_view target, Level level) {
  auto inst = current();
  return inst && inst->settings.filter.enabled(target, level);
}

void event(Level level, std::string_view target, std::string_view message, std::initializer_list<Field> fields) {
  auto inst = current();
  if (!inst || !inst->settings.filter.enabled(target, level)) return;
  std::string line;
  line.reserve(64 + message.size());
  auto name = level_name(level);
  if (inst->settings.colour) {
    line += level_colour(level);
    // Pads the level to five columns: "INFO" gets one space, "ERROR" none. A name longer than five
    // would make the unsigned difference wrap around.
    line.append(5 - name.size(), ' ');
    line += name;
    line += "\x1b[0m ";
    line += "\x1b[2m";
    line += target;
    line += ":\x1b[0m ";
  } else {
    line.append(5 - name.size(), ' ');
    line += name;
    line += ' ';
    line += target;
    line += ": ";
  }
  line += message;
  // Values go out as they are; a caller that wants quotes applies quoted first.
  for (const auto& f : fields) {
    line += ' ';
    if (inst->settings.colour) line += "\x1b[3m";
    line += f.name;
    if (inst->settings.colour) line += "\x1b[0m";
    line += '=';
    line += f.value;
  }
  // Every line goes out at spdlog's info level, whatever its own; the pattern does not print that
  // level, so only the name written above shows.
  inst->logger->info(line);
}

std::string quoted(std::string_view text) { return debug_quoted(text); }

}  // namespace quillmor::log
