#pragma once

#include <filesystem>

#include "lib/error.hpp"

namespace quillmor::platform {

// Error kinds of the file-manager operations, so callers can word each case their own way.
inline constexpr const char* kOpenerNotStarted = "opener_not_started";  // display(): the system's text
inline constexpr const char* kOpenerFailed = "opener_failed";           // the opener ended with a failure

// The answer to one more request while the desktop still has as many in hand as we let it queue.
inline constexpr const char* kOpenerBusy = "the file manager is still busy with earlier requests";

// Shows a folder in the desktop's file manager: the FileManager1 D-Bus service when the session
// has one, else "xdg-open" on the folder (looked up on the search path), waiting for it to end.
Status show_folder(const std::filesystem::path& folder);

// Shows an item selected in its folder: FileManager1's ShowItems, else the containing folder
// opened as above. The item itself is never opened or run. The path must be absolute and exist.
Status show_item(const std::filesystem::path& item);

}  // namespace quillmor::platform
