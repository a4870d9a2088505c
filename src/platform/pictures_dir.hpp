#pragma once

#include <filesystem>

#include "lib/error.hpp"

namespace quillmor::platform {

// The user's Pictures folder: XDG_PICTURES_DIR from the user-dirs file
// ($XDG_CONFIG_HOME/user-dirs.dirs, default ~/.config/user-dirs.dirs), else ~/Pictures when that
// folder exists, else the home folder. Fails only when the home folder is unknown.
Result<std::filesystem::path> pictures_dir();

// The folder "Quillmor" inside the Pictures folder, created with its missing parents:
// screenshots, chart images and diagnostics bundles go there. Failures read
// "no Pictures folder: <cause>" and "create folder: <cause>".
Result<std::filesystem::path> quillmor_pictures_dir();

}  // namespace quillmor::platform
