#include "shell/window_loader.hpp"

#include <dlfcn.h>

#include <cstdlib>
#include <string>
#include <system_error>

namespace quillmor::shell {

bool display_named() {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x11 && *x11) || (wayland && *wayland);
}

std::filesystem::path WindowModule::default_file() {
  std::error_code ec;
  auto executable = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return kWindowModuleFile;
  return executable.parent_path() / kWindowModuleFile;
}

Result<WindowModule> WindowModule::load(const std::filesystem::path& file) {
  // Global, so that GTK's own modules loaded later see the same libraries; now, so that a symbol
  // the executable does not provide fails here rather than mid-session.
  void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_GLOBAL);
  if (!handle) {
    const char* why = dlerror();
    return Error(why ? why : "cannot load " + file.string()).context("loading the window module");
  }
  auto* start = reinterpret_cast<WindowStartFunction*>(dlsym(handle, kWindowStartSymbol));
  auto* run = reinterpret_cast<WindowRunFunction*>(dlsym(handle, kWindowRunSymbol));
  auto* notice = reinterpret_cast<WindowNoticeFunction*>(dlsym(handle, kWindowNoticeSymbol));
  if (!start || !run || !notice) {
    return Error(file.string() + " has no window entry point").context("loading the window module");
  }
  return WindowModule(start, run, notice);
}

}  // namespace quillmor::shell
