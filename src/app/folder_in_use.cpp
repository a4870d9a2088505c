/*
 * Builds the notice for a data folder already in use, putting its path on a separate line; it
 * neither checks nor opens the folder.
 */
#include "app/folder_in_use.hpp"

namespace quillmor {

StartNotice folder_in_use_notice(const std::filesystem::path& data_dir) {
  return {"Quillmor is already running on this data folder.",
          "Another Quillmor has it open:\n"
          "    " + data_dir.string() + "\n"
          "Use the window that is already open, or close it and start Quillmor again. Two programs on one "
          "folder would erase each other's changes, so this one has not opened anything."};
}

}  // namespace quillmor
