#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <thread>

#include "shell/host_window.hpp"
#include "shell/main_loop_queue.hpp"

namespace quillmor::shell {

// The window "main" as commands see it: printing through WebKitGTK and a PNG snapshot of the
// page. Both run on the main thread; a call from another thread is carried there and waited for.
class GtkHostWindow final : public HostWindow, public std::enable_shared_from_this<GtkHostWindow> {
 public:
  GtkHostWindow(GtkWindow* window, WebKitWebView* view, std::shared_ptr<MainLoopQueue> queue);

  Status print() override;
  Result<std::vector<std::uint8_t>> snapshot_png() override;

  // The window is gone: later calls answer an error instead of touching freed widgets.
  void closed() { window_ = nullptr; view_ = nullptr; }

 private:
  Status print_here();
  Result<std::vector<std::uint8_t>> snapshot_here();
  bool on_main_thread() const { return std::this_thread::get_id() == main_thread_; }

  GtkWindow* window_;
  WebKitWebView* view_;
  std::shared_ptr<MainLoopQueue> queue_;
  std::thread::id main_thread_;
};

}  // namespace quillmor::shell
