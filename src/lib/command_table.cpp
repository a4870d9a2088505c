/*
 * Keeps commands by exact name; a second registration of a name throws.
 */
#include "lib/command_table.hpp"

#include <stdexcept>

namespace quillmor {

void CommandTable::add(std::string name, CommandClass command_class, CommandHandler handler, CommandAccess access) {
  // Copied first, since the entry below takes name by move.
  auto key = name;
  if (!commands_.emplace(std::move(key), CommandEntry{std::move(name), command_class, std::move(handler), access}).second) {
    throw std::logic_error("command registered twice");
  }
}

// The pointer survives later additions: unordered_map does not move its elements when it grows.
const CommandEntry* CommandTable::find(std::string_view name) const {
  auto it = commands_.find(std::string(name));
  return it == commands_.end() ? nullptr : &it->second;
}

}  // namespace quillmor
