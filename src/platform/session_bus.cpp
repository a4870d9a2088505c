/*
 * Looks for a session bus without connecting to it: a non-empty address is enough, otherwise a
 * "bus" entry must exist in the runtime directory.
 */
#include "platform/session_bus.hpp"

#include <sys/stat.h>

#include <cstdlib>
#include <string>

namespace quillmor::platform {

bool session_bus_known() {
  if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address) return true;
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
    struct stat info{};
    return ::stat((std::string(runtime) + "/bus").c_str(), &info) == 0;
  }
  return false;
}

}  // namespace quillmor::platform
