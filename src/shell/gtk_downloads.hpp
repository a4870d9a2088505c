#pragma once
// Files the page offers for download (a profile export): the user picks where each one goes in a
// save dialog, a saved file is announced with its path so the page can say where it went, and a
// save that failed is said plainly instead of passing for a saved file.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <string>

#include "shell/native_dialog_texts.hpp"
#include "shell/window_language.hpp"

namespace quillmor::shell {

// Told the path of each file saved.
using DownloadSavedListener = std::function<void(const std::string& path)>;

class GtkDownloads {
 public:
  // Watches the downloads of every view of the context; dialogs open over the parent, which may
  // be set later (the window is built after its context).
  GtkDownloads(WebKitWebContext* context, WindowLanguageSource language, DownloadSavedListener saved);
  ~GtkDownloads();
  GtkDownloads(const GtkDownloads&) = delete;
  GtkDownloads& operator=(const GtkDownloads&) = delete;

  void set_parent(GtkWindow* parent) { parent_ = parent; }

 private:
  static void on_started(WebKitWebContext*, WebKitDownload* download, gpointer data);

  WebKitWebContext* context_;
  WindowLanguageSource language_;
  DownloadSavedListener saved_;
  gulong handler_ = 0;
  GtkWindow* parent_ = nullptr;
};

}  // namespace quillmor::shell
