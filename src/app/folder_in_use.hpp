#pragma once

#include <filesystem>

#include "app/start_notice.hpp"

namespace quillmor {

// Said when another program already runs on the data folder.
StartNotice folder_in_use_notice(const std::filesystem::path& data_dir);

}  // namespace quillmor
