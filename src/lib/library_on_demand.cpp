/*
 * Opens a shared library and looks up the listed functions in order, stopping at the first one
 * missing.
 */
#include "lib/library_on_demand.hpp"

#include <dlfcn.h>

#include <string>

#include "lib/logging.hpp"

namespace quillmor {

bool open_library_functions(const char* file, std::initializer_list<LibraryFunction> functions) {
  // Local: the library's names serve only the forwarders, never code loaded after it.
  void* handle = dlopen(file, RTLD_NOW | RTLD_LOCAL);
  // Stays empty exactly as long as nothing has failed; the return value is decided by it.
  std::string problem;
  if (!handle) {
    const char* why = dlerror();
    problem = why ? why : "cannot be opened";
  }
  for (const auto& function : functions) {
    if (!handle) break;
    *function.slot = dlsym(handle, function.name);
    // Slots filled before the missing function keep their addresses, so the return value tells
    // success, not a slot.
    if (!*function.slot) {
      problem = std::string("has no function ") + function.name;
      break;
    }
  }
  if (problem.empty()) return true;
  log::error(log::kLib, "a library the program needs cannot be loaded", {{"library", file}, {"error", problem}});
  return false;
}

}  // namespace quillmor
