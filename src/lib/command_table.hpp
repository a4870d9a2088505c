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
  sync,   // runs on the thread that delivered the call (the main thread) and answers before returning
  async,  // runs as a task on the async runtime's workers
  // A synchronous command whose answer may be long (a listing, a whole stored document): it runs
  // on threads of its own, so that building its answer never holds up the host's thread, and the
  // host holds the same page's next calls until it has answered, so that they keep their order.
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
