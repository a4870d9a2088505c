// GLib's log records (GLib, GTK, WebKit and the rest of the toolkit) written through the program's
// own logger, so SPDLOG_LEVEL decides which of them show and every line has the program's format.
#pragma once

#include <string_view>

#include "lib/log_filter.hpp"

namespace quillmor::shell {

// The program's level for one of GLib's: errors and criticals are errors, warnings warnings,
// messages and infos infos, debug records debug.
log::Level level_of_glib_record(int glib_level_flags);

// The target a record of `domain` is filtered and written under: the domain itself ("Gtk",
// "GLib-GObject"), or "glib" when the record names none.
std::string_view target_of_glib_domain(std::string_view domain);

// Sends every GLib log record of this process to the program's logger from now on. Call it before
// the toolkit starts; later calls do nothing.
void route_glib_log_records();

}  // namespace quillmor::shell
