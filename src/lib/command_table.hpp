#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "lib/call.hpp"
#include "lib/error.hpp"
#include "lib/json.hpp"

namespace quillmor {

enum class CommandClass {
  // Runs where its host runs the page's calls, one at a time (the window's main loop, the loopback
  // host's command lane), and answers before returning.
  sync,
  async,  // runs as a task on the async runtime's workers
  // A command whose answer may be long (a listing, a whole stored document): called like a
  // synchronous one, in the order of the calls, it takes its read there and builds its answer on
  // a lane of its own, so that neither the host's thread nor the page's next calls wait for it.
  // Its answer may be larger than the bound a host keeps on what waits to be sent to a page.
  long_answer,
};

// Who may call a command, beyond what the host admits (our own page in the window "main").
enum class CommandAccess {
  page,         // any call the host hands over
  shell_grant,  // the shell's own commands: only those this application grants
};

// A handler decodes its own arguments (throwing ArgumentError), does its work and returns the
// result or an error; the dispatcher answers the call with it. An error is answered with its
// outermost phrase.
using CommandHandler = std::function<Result<Value>(Call&)>;

struct CommandEntry {
  std::string name;
  CommandClass command_class;
  CommandHandler handler;
  CommandAccess access = CommandAccess::page;
};

// The commands that exist. A command joins the table only once it really works.
class CommandTable {
 public:
  void add(std::string name, CommandClass command_class, CommandHandler handler,
           CommandAccess access = CommandAccess::page);
  const CommandEntry* find(std::string_view name) const;
  std::size_t size() const { return commands_.size(); }

 private:
  std::unordered_map<std::string, CommandEntry> commands_;
};

}  // namespace quillmor
