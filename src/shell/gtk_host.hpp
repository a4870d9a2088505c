#pragma once

#include <filesystem>
#include <functional>
#include <memory>

#include "context/app_context.hpp"
#include "lib/app.hpp"
#include "platform/opener.hpp"
#include "shell/window_navigation.hpp"

namespace quillmor::shell {

// True when a display is there and GTK starts on it. Call once, on the main thread, before
// run_gtk_host.
bool gtk_start_on_display();

class MenuInstaller;

// The setup hook: what start-up wants done once the loop is ready, given the window's menu.
using SetupHook = std::function<void(MenuInstaller* menu)>;

struct GtkHostConfig {
  std::shared_ptr<App> app;
  const context::AppContext* context = nullptr;
  std::shared_ptr<platform::Opener> opener;
  std::filesystem::path data_dir;  // the web view's local storage lives below it
  SetupHook setup;
  // Whether the core holds a roast in progress: closing the window then asks first.
  std::function<bool()> roast_in_progress;
  // Tests only: WebKitWebDriver (which starts the program with --automation) may drive the window.
  bool automation = false;
};

// The window "main" with the page, its menu and the command bridge; runs the GTK main loop on
// this thread until the window closes (Quit closes it too). Returns the exit status.
int run_gtk_host(const GtkHostConfig& config);

}  // namespace quillmor::shell
