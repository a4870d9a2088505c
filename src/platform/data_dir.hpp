#pragma once

#include <filesystem>

#include "lib/error.hpp"

namespace quillmor::platform {

// The user's home folder: $HOME, else the password database. Fails when neither knows it.
Result<std::filesystem::path> home_dir();

// The per-user data folder: $XDG_DATA_HOME (default ~/.local/share) + "io.Quillmor.Ruzazoz".
// It is not created here.
Result<std::filesystem::path> resolve_data_dir();

// "io.Quillmor.Ruzazoz" from the qualifier, organisation and application, spaces made "-".
std::string project_folder_name(std::string qualifier, std::string organisation, std::string application);

}  // namespace quillmor::platform
