/*
 * Answers a web view's request for files with a native open dialog. The "run-file-chooser" handler
 * makes a FilePick for the request, shows it and returns at once; the user's response later passes
 * the chosen paths to WebKit or cancels the request. Each FilePick stands apart from GtkFilePicker
 * once shown, and its response handler deletes it.
 */
#include "shell/gtk_file_picker.hpp"

#include <memory>
#include <string>
#include <vector>

#include "shell/native_dialog_texts.hpp"

namespace quillmor::shell {
namespace {

// One request from the page until the user has answered it; it holds the request meanwhile and
// deletes itself with its dialog.
class FilePick {
 public:
  // The extra reference keeps the request alive after the signal handler has returned, since the
  // answer comes only with the user's response.
  FilePick(WebKitFileChooserRequest* request, GtkWindow* parent, const NativeDialogTexts& texts)
      : request_(WEBKIT_FILE_CHOOSER_REQUEST(g_object_ref(request))),
        chooser_(gtk_file_chooser_native_new(std::string(texts.pick_title).c_str(), parent,
                                             GTK_FILE_CHOOSER_ACTION_OPEN, std::string(texts.open).c_str(),
                                             std::string(texts.cancel).c_str())) {
    GtkFileChooser* files = GTK_FILE_CHOOSER(chooser_);
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser_), TRUE);
    gtk_file_chooser_set_select_multiple(files, webkit_file_chooser_request_get_select_multiple(request_));
    // The kinds of file the page accepts, when it names them.
    if (GtkFileFilter* filter = webkit_file_chooser_request_get_mime_types_filter(request_)) {
      gtk_file_chooser_set_filter(files, filter);
    }
    g_signal_connect(chooser_, "response", G_CALLBACK(&FilePick::on_response), this);
  }
  ~FilePick() {
    g_signal_handlers_disconnect_by_data(chooser_, this);
    gtk_native_dialog_destroy(GTK_NATIVE_DIALOG(chooser_));
    g_object_unref(chooser_);
    g_object_unref(request_);
  }
  FilePick(const FilePick&) = delete;
  FilePick& operator=(const FilePick&) = delete;

  void show() { gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser_)); }

 private:
  static void on_response(GtkNativeDialog* dialog, gint response, gpointer data) {
    // Takes back the ownership released in on_run_file_chooser, so each way out of this function
    // deletes the pick, its dialog and its reference to the request.
    std::unique_ptr<FilePick> self(static_cast<FilePick*>(data));
    gtk_native_dialog_hide(dialog);
    if (response != GTK_RESPONSE_ACCEPT) {
      webkit_file_chooser_request_cancel(self->request_);
      return;
    }
    GSList* chosen = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog));
    std::vector<const gchar*> paths;
    for (GSList* item = chosen; item; item = item->next) paths.push_back(static_cast<const gchar*>(item->data));
    // WebKit expects a null-terminated array, so the size counts the terminator too: two files
    // give 3, no file gives 1, and only more than 1 means there is something to select.
    paths.push_back(nullptr);
    if (paths.size() > 1) {
      webkit_file_chooser_request_select_files(self->request_, paths.data());
    } else {
      webkit_file_chooser_request_cancel(self->request_);
    }
    // The array only borrows these strings, so the list is freed after WebKit has been given them.
    g_slist_free_full(chosen, g_free);
  }

  WebKitFileChooserRequest* request_;
  GtkFileChooserNative* chooser_;
};

}  // namespace

GtkFilePicker::GtkFilePicker(WebKitWebView* view, WindowLanguageSource language)
    : view_(WEBKIT_WEB_VIEW(g_object_ref(view))), language_(std::move(language)) {
  handler_ = g_signal_connect(view_, "run-file-chooser", G_CALLBACK(&GtkFilePicker::on_run_file_chooser), this);
}

// Disconnected before the unref, as the view may outlive this object and would otherwise call into
// it.
GtkFilePicker::~GtkFilePicker() {
  g_signal_handler_disconnect(view_, handler_);
  g_object_unref(view_);
}

// The web view's own dialog would speak the desktop's language, whatever the page's is.
gboolean GtkFilePicker::on_run_file_chooser(WebKitWebView* view, WebKitFileChooserRequest* request, gpointer data) {
  auto* self = static_cast<GtkFilePicker*>(data);
  GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(view));
  // GTK returns the topmost widget even when the view is not inside a window, hence the check
  // before the cast; without a window the dialog has no parent.
  GtkWindow* parent = gtk_widget_is_toplevel(top) ? GTK_WINDOW(top) : nullptr;
  const auto& texts = native_dialog_texts(self->language_ ? self->language_() : std::string());
  // Owned by the dialog's answer from here on.
  auto pick = std::make_unique<FilePick>(request, parent, texts);
  pick.release()->show();
  // TRUE keeps WebKit from opening its own dialog and leaves the request pending until on_response
  // selects files or cancels.
  return TRUE;
}

}  // namespace quillmor::shell
