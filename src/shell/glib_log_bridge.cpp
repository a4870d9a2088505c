// GLib's log records written through the program's logger (see glib_log_bridge.hpp).
#include "shell/glib_log_bridge.hpp"

#include <glib.h>

#include <cstring>
#include <mutex>
#include <string>

#include "lib/logging.hpp"

namespace quillmor::shell {
namespace {

constexpr std::string_view kNoDomain = "glib";

std::string_view field_text(const GLogField& field) {
  if (!field.value) return {};
  const auto* text = static_cast<const char*>(field.value);
  return field.length < 0 ? std::string_view(text) : std::string_view(text, static_cast<std::size_t>(field.length));
}

GLogWriterOutput write_record(GLogLevelFlags flags, const GLogField* fields, gsize count, gpointer) {
  std::string_view domain;
  std::string_view message;
  for (gsize i = 0; i < count; ++i) {
    if (std::strcmp(fields[i].key, "GLIB_DOMAIN") == 0) domain = field_text(fields[i]);
    else if (std::strcmp(fields[i].key, "MESSAGE") == 0) message = field_text(fields[i]);
  }
  const auto level = level_of_glib_record(flags);
  const auto target = target_of_glib_domain(domain);
  // The filter is asked first: the toolkit's debug records are many and mostly unwanted.
  if (log::enabled(target, level)) log::event(level, target, message);
  return G_LOG_WRITER_HANDLED;
}

}  // namespace

log::Level level_of_glib_record(int flags) {
  if (flags & (G_LOG_LEVEL_ERROR | G_LOG_LEVEL_CRITICAL)) return log::Level::error;
  if (flags & G_LOG_LEVEL_WARNING) return log::Level::warn;
  if (flags & (G_LOG_LEVEL_MESSAGE | G_LOG_LEVEL_INFO)) return log::Level::info;
  return log::Level::debug;
}

std::string_view target_of_glib_domain(std::string_view domain) { return domain.empty() ? kNoDomain : domain; }

void route_glib_log_records() {
  // GLib takes one writer per process and stops the process when given a second.
  static std::once_flag installed;
  std::call_once(installed, [] { g_log_set_writer_func(write_record, nullptr, nullptr); });
}

}  // namespace quillmor::shell
