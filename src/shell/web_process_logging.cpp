// The web content process's log records through the program's logger (see web_process_logging.hpp).
#include "shell/web_process_logging.hpp"

#include <system_error>

#include "lib/logging.hpp"
#include "shell/web_process_log_settings.hpp"

namespace quillmor::shell {

std::filesystem::path web_extensions_folder() {
  // Never a folder relative to the working directory: WebKit runs every library in it.
  std::error_code ec;
  auto executable = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec || !executable.is_absolute()) return {};
  return executable.parent_path() / kWebExtensionsFolder;
}

void route_web_process_log_records(WebKitWebContext* context) {
  auto folder = web_extensions_folder();
  std::error_code ec;
  if (folder.empty() || !std::filesystem::is_regular_file(folder / kWebProcessLogExtension, ec)) {
    log::warn(log::kShell, "the web process's log records bypass the program's logger: its extension is missing",
              {{"path", log::quoted((folder / kWebProcessLogExtension).string())}});
    return;
  }
  webkit_web_context_set_web_extensions_directory(context, folder.c_str());
  webkit_web_context_set_web_extensions_initialization_user_data(context,
                                                                  web_process_log_settings(log::current_settings()));
}

}  // namespace quillmor::shell
