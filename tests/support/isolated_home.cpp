/*
 * Points the home and XDG variables at a new temporary folder and undoes that on destruction.
 * Changes to the environment go through set_env() or unset_env(), which first save the old value
 * in saved_; the destructor replays that map and then deletes the folder. Two helpers read and
 * write whole files.
 */
#include "support/isolated_home.hpp"

#include <stdlib.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

namespace quillmor::testing {

IsolatedHome::IsolatedHome() {
  std::string pattern = (std::filesystem::temp_directory_path() / "quillmor-test-XXXXXX").string();
  // mkdtemp replaces the XXXXXX in place, so it needs a writable, NUL-terminated buffer.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (!mkdtemp(buffer.data())) throw std::runtime_error("mkdtemp failed");
  root_ = buffer.data();
  set_env("HOME", root_.string());
  set_env("XDG_DATA_HOME", (root_ / "data").string());
  set_env("XDG_CONFIG_HOME", (root_ / "config").string());
}

IsolatedHome::~IsolatedHome() {
  for (const auto& [name, value] : saved_) {
    if (value) {
      ::setenv(name.c_str(), value->c_str(), 1);
    } else {
      ::unsetenv(name.c_str());
    }
  }
  std::error_code ec;
  // Tests may leave read-only folders behind; make them removable first.
  for (auto it = std::filesystem::recursive_directory_iterator(root_, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    // Runs before the iterator advances into the folder, so a locked folder is opened up before it
    // is listed.
    std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
  }
  std::filesystem::remove_all(root_, ec);
}

std::filesystem::path IsolatedHome::data_dir() const { return root_ / "data" / "io.Quillmor.Ruzazoz"; }

void IsolatedHome::remember(const std::string& name) {
  // Only the first change saves. Setting HOME to "a" and then "b" still restores the value from
  // before "a".
  if (saved_.count(name)) return;
  const char* old = std::getenv(name.c_str());
  // nullopt records that the variable was unset, so the destructor unsets it instead of leaving it
  // empty.
  saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
}

void IsolatedHome::set_env(const std::string& name, const std::string& value) {
  remember(name);
  ::setenv(name.c_str(), value.c_str(), 1);
}

void IsolatedHome::unset_env(const std::string& name) {
  remember(name);
  ::unsetenv(name.c_str());
}

void write_text_file(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

// A file that cannot be opened gives an empty string, not an error.
std::string read_text_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace quillmor::testing
