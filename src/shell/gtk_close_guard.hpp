#pragma once

#include <gtk/gtk.h>

#include <functional>

#include "shell/window_language.hpp"

namespace quillmor::shell {

// Whether the core holds a roast in progress; asked at each close of the window.
using RoastInProgress = std::function<bool()>;

// Closing the window ends the program. While a roast is in progress the window asks first, in the
// page's language: the roaster keeps roasting (nothing closes) or quits anyway. Without a roast it
// closes at once. Main thread only; lives as long as the window.
class GtkCloseGuard {
 public:
  GtkCloseGuard(GtkWindow* window, WindowLanguageSource language, RoastInProgress roast_in_progress);
  GtkCloseGuard(const GtkCloseGuard&) = delete;
  GtkCloseGuard& operator=(const GtkCloseGuard&) = delete;

 private:
  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data);
  static void on_answer(GtkDialog* dialog, gint response, gpointer data);
  void ask();

  GtkWindow* window_;
  WindowLanguageSource language_;
  RoastInProgress roast_in_progress_;
  GtkWidget* question_ = nullptr;
  bool quitting_ = false;
};

}  // namespace quillmor::shell
