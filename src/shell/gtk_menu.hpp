#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shell/app_menu.hpp"
#include "shell/window_language.hpp"

namespace quillmor::shell {

// Builds the GTK menu bar from the menu model and puts it at the top of the window. Custom items
// report their id; standard items act on the window and the web view themselves.
class GtkMenuInstaller final : public MenuInstaller {
 public:
  using OnItem = std::function<void(const std::string& id)>;
  GtkMenuInstaller(GtkWindow* window, GtkBox* box, WebKitWebView* view, WindowLanguageSource language, OnItem on_item);
  ~GtkMenuInstaller() override;

  std::string language() const override;
  Status install(const MenuBar& bar, MenuBuilder rebuild) override;
  // The page chose a language (main thread only): the bar is built again in it, in place of the
  // one shown. The same language again changes nothing.
  void follow_page_language();

 private:
  void show(const MenuBar& bar);
  struct ItemContext;
  GtkWidget* build_node(const MenuNode& node, const AboutInfo& about);
  GtkWidget* build_standard(const MenuNode& node, const AboutInfo& about);
  void bind_accelerator(GtkWidget* item, const std::string& text);

  GtkWindow* window_;
  GtkBox* box_;
  WebKitWebView* view_;
  WindowLanguageSource language_;
  OnItem on_item_;
  MenuBuilder rebuild_;
  std::string shown_language_;
  GtkWidget* menubar_ = nullptr;
  GtkAccelGroup* accel_group_ = nullptr;
  std::vector<std::unique_ptr<ItemContext>> contexts_;
};

}  // namespace quillmor::shell
