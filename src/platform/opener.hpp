#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "lib/error.hpp"

namespace quillmor::platform {

// Hands addresses and files to the desktop: the user's default programs and file manager.
class Opener {
 public:
  virtual ~Opener() = default;
  // Opens an address with the user's default program for its scheme.
  virtual Status open_url(const std::string& url) = 0;
  // Shows the items in the desktop's file manager (selected where it can), never opening or
  // running them. Every path must be absolute and exist.
  virtual Status reveal(const std::vector<std::filesystem::path>& paths) = 0;
};

// The desktop's opener: GIO's default handler for addresses, the file-manager layer for items.
std::shared_ptr<Opener> desktop_opener();

}  // namespace quillmor::platform
