#pragma once

#include "shell/gtk_host.hpp"
#include "shell/gtk_notice.hpp"

// The window host (GTK and WebKit) is a module of its own that the program loads only when it opens
// the window, so the loopback host starts without mapping either toolkit. The module takes the
// rest of the program's code from the executable, which exports it.
namespace quillmor::shell {

// The module's file, beside the executable.
inline constexpr const char* kWindowModuleFile = "quillmor-window.so";

// Its entry points, with C names so the loader finds them by name.
inline constexpr const char* kWindowStartSymbol = "quillmor_window_start_on_display";
inline constexpr const char* kWindowRunSymbol = "quillmor_window_run";
inline constexpr const char* kWindowNoticeSymbol = "quillmor_window_show_notice";
using WindowStartFunction = bool();
using WindowRunFunction = int(const GtkHostConfig& config);
using WindowNoticeFunction = void(const WindowNotice& notice);

}  // namespace quillmor::shell
