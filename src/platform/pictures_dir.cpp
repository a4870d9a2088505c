#include "platform/pictures_dir.hpp"

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>

#include "platform/data_dir.hpp"

namespace quillmor::platform {
namespace fs = std::filesystem;
namespace {

// One value of the user-dirs file: "$HOME/rest" or "/absolute", in double quotes, with
// backslash escapes. Anything else is ignored, as xdg-user-dirs itself does.
std::optional<fs::path> parse_user_dir_value(std::string value, const fs::path& home) {
  if (value.size() < 2 || value.front() != '"') return std::nullopt;
  std::string text;
  for (std::size_t i = 1; i < value.size(); ++i) {
    char c = value[i];
    if (c == '"') break;
    if (c == '\\' && i + 1 < value.size()) c = value[++i];
    text.push_back(c);
  }
  if (text.starts_with("$HOME")) {
    std::string rest = text.substr(5);
    if (!rest.empty() && rest.front() != '/') return std::nullopt;
    while (rest.starts_with("/")) rest.erase(0, 1);
    // A folder set to the home folder itself means the user switched it off.
    if (rest.empty()) return std::nullopt;
    return home / rest;
  }
  if (text.starts_with("/")) return fs::path(text);
  return std::nullopt;
}

std::optional<fs::path> xdg_pictures_dir(const fs::path& home) {
  fs::path config;
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/') {
    config = xdg;
  } else {
    config = home / ".config";
  }
  std::ifstream in(config / "user-dirs.dirs");
  if (!in) return std::nullopt;
  std::optional<fs::path> found;
  std::string line;
  while (std::getline(in, line)) {
    auto start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line[start] == '#') continue;
    line.erase(0, start);
    constexpr std::string_view key = "XDG_PICTURES_DIR=";
    if (!line.starts_with(key)) continue;
    if (auto dir = parse_user_dir_value(line.substr(key.size()), home)) found = dir;  // the last one wins
  }
  return found;
}

}  // namespace

Result<fs::path> pictures_dir() {
  auto home = home_dir();
  if (!home) return Error("the home folder is unknown");
  if (auto xdg = xdg_pictures_dir(*home)) return *xdg;
  std::error_code ec;
  if (fs::is_directory(*home / "Pictures", ec)) return *home / "Pictures";
  return *home;
}

Result<fs::path> quillmor_pictures_dir() {
  auto pictures = pictures_dir();
  if (!pictures) return Error("no Pictures folder: " + pictures.error().display());
  fs::path folder = *pictures / "Quillmor";
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return os_error("create folder", ec.value());
  return folder;
}

}  // namespace quillmor::platform
