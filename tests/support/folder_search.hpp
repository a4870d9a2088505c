#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

namespace quillmor::testing {

// Every regular file below the folder whose bytes contain the text anywhere (databases, their
// journals and logs included).
std::vector<std::filesystem::path> files_containing(const std::filesystem::path& folder, std::string_view text);

}  // namespace quillmor::testing
