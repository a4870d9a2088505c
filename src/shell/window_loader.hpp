#pragma once

#include <filesystem>

#include "lib/error.hpp"
#include "shell/window_module.hpp"

namespace quillmor::shell {

// True when the environment names a display (X11 or Wayland): only then is the window tried.
bool display_named();

// The window module, loaded for the life of the process (code that may have started threads is
// never unloaded).
class WindowModule {
 public:
  // Loads the module from `file`; an error when it is missing or lacks an entry point.
  static Result<WindowModule> load(const std::filesystem::path& file);
  // The module's file beside the running executable.
  static std::filesystem::path default_file();

  // True when GTK starts on the display. Call once, on the main thread, before run().
  bool start_on_display() const { return start_(); }
  // Runs the window until it closes; returns the exit status.
  int run(const GtkHostConfig& config) const { return run_(config); }
  // Shows a message in a dialog of its own, in place of the window; returns once it is closed.
  // Needs start_on_display() first.
  void show_notice(const WindowNotice& notice) const { notice_(notice); }

 private:
  WindowModule(WindowStartFunction* start, WindowRunFunction* run, WindowNoticeFunction* notice)
      : start_(start), run_(run), notice_(notice) {}
  WindowStartFunction* start_;
  WindowRunFunction* run_;
  WindowNoticeFunction* notice_;
};

}  // namespace quillmor::shell
