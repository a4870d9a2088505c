/*
 * Works out where the user's data belongs from the environment, with the password database as the
 * last resort, and only builds paths without checking that they exist.
 */
#include "platform/data_dir.hpp"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

namespace quillmor::platform {

Result<std::filesystem::path> home_dir() {
  // An empty HOME counts as unset.
  if (const char* home = std::getenv("HOME"); home && *home) return std::filesystem::path(home);
  // The record belongs to the C library and a later lookup may overwrite it, so the path takes a
  // copy.
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && *pw->pw_dir) {
    return std::filesystem::path(pw->pw_dir);
  }
  return Error("could not resolve OS project directories");
}

std::string project_folder_name(std::string qualifier, std::string organisation, std::string application) {
  // The parts came in by value, so the caller's strings keep their spaces.
  for (auto* part : {&qualifier, &organisation, &application}) std::replace(part->begin(), part->end(), ' ', '-');
  return qualifier + "." + organisation + "." + application;
}

Result<std::filesystem::path> resolve_data_dir() {
  const std::string folder = project_folder_name("io", "Quillmor", "Ruzazoz");
  // Only an absolute XDG_DATA_HOME counts, as the base-directory rules say.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg && xdg[0] == '/') {
    return std::filesystem::path(xdg) / folder;
  }
  auto home = home_dir();
  if (!home) return Error("could not resolve OS project directories");
  return *home / ".local" / "share" / folder;
}

}  // namespace quillmor::platform
