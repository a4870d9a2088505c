#include "web_process/engine_memory_release.hpp"

#include <dlfcn.h>

namespace quillmor::web_process {
namespace {

// The engine's memory pressure handler, which it calls itself only once the process's footprint
// passes a share of the system's memory (a share this window never reaches). Its singleton and
// its release, a member function taking whether the release is critical and whether it is
// synchronous, are exported from the script engine's library.
using PressureHandler = void* (*)();
using Release = void (*)(void* handler, bool critical, bool synchronous);

struct EngineRelease {
  PressureHandler handler = nullptr;
  Release release = nullptr;
};

EngineRelease engine_release() {
  static const EngineRelease found{
      reinterpret_cast<PressureHandler>(dlsym(RTLD_DEFAULT, "_ZN3WTF21MemoryPressureHandler9singletonEv")),
      reinterpret_cast<Release>(
          dlsym(RTLD_DEFAULT, "_ZN3WTF21MemoryPressureHandler13releaseMemoryENS_8CriticalENS_11SynchronousE")),
  };
  return found;
}

}  // namespace

// What the engine keeps grows with every screen the page shows and leaves, some 4-5 MB a roast
// in a window roasting all day, none of it freed by a full collection of the script heap or by
// the C heap's trim: it is the engine's caches and compiled code, which its allocator holds as
// live memory. The engine's lighter release, which keeps the compiled code and the caches it
// drops only when critical, left that growth as it was; the critical release drops them all, and
// what the page still uses is made again as it is next used (the next screen shown after it took
// some 250 ms against 100 ms on a busy machine).
void release_engine_memory() {
  const auto found = engine_release();
  if (found.handler == nullptr || found.release == nullptr) return;
  found.release(found.handler(), /*critical=*/true, /*synchronous=*/true);
}

}  // namespace quillmor::web_process
