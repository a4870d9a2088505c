/*
 * Searches a folder tree by reading each regular file whole into memory, so a match cannot be
 * missed across a block boundary.
 */
#include "support/folder_search.hpp"

#include <fstream>
#include <iterator>
#include <string>

namespace quillmor::testing {

std::vector<std::filesystem::path> files_containing(const std::filesystem::path& folder, std::string_view text) {
  // Filled in directory iteration order, which is unspecified; sort before comparing with a fixed
  // list.
  std::vector<std::filesystem::path> found;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.find(text) != std::string::npos) found.push_back(entry.path());
  }
  return found;
}

}  // namespace quillmor::testing
