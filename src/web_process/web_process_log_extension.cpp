// The extension WebKit loads into the window's web content process: from then on that process's
// GLib log records (GLib, GTK and WebKit) are written by the program's logger, in its format and
// under the filter the window hands over, as the window process's own are, and the page can have
// the process collect its script heap (garbage_collection.hpp).
#include <webkit2/webkit-web-extension.h>

#include "lib/logging.hpp"
#include "shell/glib_log_bridge.hpp"
#include "shell/web_process_log_settings.hpp"
#include "web_process/garbage_collection.hpp"

namespace {

// GLib's domain for the extension's own record, which is its target in the program's log.
constexpr const char* kDomain = "quillmor_didadir_lib::shell::web_process";

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize_with_user_data(WebKitWebExtension*,
                                                                                const GVariant* user_data) {
  namespace log = quillmor::log;
  // The window hands its settings over; a process started some other way goes by the environment.
  auto settings = quillmor::shell::web_process_log_settings_from(const_cast<GVariant*>(user_data));
  log::init_logging(settings ? *settings : log::settings_from_environment());
  quillmor::shell::route_glib_log_records();
  quillmor::web_process::offer_garbage_collection();
  g_log(kDomain, G_LOG_LEVEL_DEBUG, "%s",
        "quillmor-web-process-log loaded: the web process writes its log records through the program's logger");
}
