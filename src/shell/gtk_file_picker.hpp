#pragma once
// Files the page asks for (an <input type="file">, a profile import): the user picks them in the
// window's own open dialog, in the page's language.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "shell/native_dialog_texts.hpp"
#include "shell/window_language.hpp"

namespace quillmor::shell {

class GtkFilePicker {
 public:
  GtkFilePicker(WebKitWebView* view, WindowLanguageSource language);
  ~GtkFilePicker();
  GtkFilePicker(const GtkFilePicker&) = delete;
  GtkFilePicker& operator=(const GtkFilePicker&) = delete;

 private:
  static gboolean on_run_file_chooser(WebKitWebView* view, WebKitFileChooserRequest* request, gpointer data);

  WebKitWebView* view_;
  WindowLanguageSource language_;
  gulong handler_ = 0;
};

}  // namespace quillmor::shell
