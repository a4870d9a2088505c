#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace quillmor::testing {

// A fresh temporary folder used as HOME, XDG_DATA_HOME and XDG_CONFIG_HOME for one test, with every
// environment variable it changes put back afterwards. Also lets a test change other variables
// (set_env / unset_env) with the same restoring.
class IsolatedHome {
 public:
  IsolatedHome();
  ~IsolatedHome();
  IsolatedHome(const IsolatedHome&) = delete;
  IsolatedHome& operator=(const IsolatedHome&) = delete;

  const std::filesystem::path& root() const { return root_; }
  std::filesystem::path data_dir() const;  // where the program keeps its database

  void set_env(const std::string& name, const std::string& value);
  void unset_env(const std::string& name);

 private:
  void remember(const std::string& name);
  std::filesystem::path root_;
  std::map<std::string, std::optional<std::string>> saved_;
};

// Writes a file whole (test fixtures only).
void write_text_file(const std::filesystem::path& path, const std::string& text);
std::string read_text_file(const std::filesystem::path& path);

}  // namespace quillmor::testing
