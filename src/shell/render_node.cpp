/*
 * Scans a device folder for a name beginning with "renderD"; a folder that cannot be opened counts
 * as having none.
 */
#include "shell/render_node.hpp"

#include <string>
#include <system_error>

namespace quillmor::shell {

bool has_render_node(const std::filesystem::path& dri_dir) {
  std::error_code error;
  std::filesystem::directory_iterator entries(dri_dir, error);
  if (error) return false;
  for (const auto& entry : entries) {
    if (entry.path().filename().string().starts_with("renderD")) return true;
  }
  return false;
}

}  // namespace quillmor::shell
