// The program's log settings as the window hands them to its web content process, whose extension
// writes that process's GLib records with the same filter and colours as the window's own.
#pragma once

#include <glib.h>

#include <optional>

#include "lib/logging.hpp"

namespace quillmor::shell {

// A new floating variant holding `settings`.
GVariant* web_process_log_settings(const log::Settings& settings);

// The settings a variant of web_process_log_settings holds; nothing for any other variant.
std::optional<log::Settings> web_process_log_settings_from(GVariant* variant);

}  // namespace quillmor::shell
