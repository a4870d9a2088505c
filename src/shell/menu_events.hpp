#pragma once

#include <functional>
#include <memory>
#include <string_view>

namespace quillmor {
struct App;
namespace shell {
class HostWindow;

// One process-wide page zoom that the zoom items change and every web view follows. Touched only
// on the main thread.
class ZoomState {
 public:
  using Apply = std::function<void(double)>;  // sets the factor on every web view
  explicit ZoomState(Apply apply = {}) : apply_(std::move(apply)) {}

  // 0 while no zoom item has been used.
  double current() const { return current_; }
  // Clamps to [0.5, 3.0], stores, then applies to every web view.
  void set(double factor);
  void zoom_in() { set(current_ == 0 ? 1.1 : current_ + 0.1); }
  void zoom_out() { set(current_ == 0 ? 0.9 : current_ - 0.1); }
  void reset() { set(1.0); }

 private:
  double current_ = 0;
  Apply apply_;
};

// What a chosen menu item does: navigation, Preferences and chart capture become events for the
// page, the screenshot items run their commands here and now, and the zoom items change the
// zoom. Standard items never arrive here; unknown ids do nothing.
void on_menu_event(const std::shared_ptr<App>& app, ZoomState& zoom, std::string_view id, std::shared_ptr<HostWindow> window);

}  // namespace shell
}  // namespace quillmor
