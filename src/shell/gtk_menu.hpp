#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shell/app_menu.hpp"

namespace quillmor::shell {

// Builds the GTK menu bar from the menu model and puts it at the top of the window. Custom items
// report their id; standard items act on the window and the web view themselves.
class GtkMenuInstaller final : public MenuInstaller {
 public:
  using OnItem = std::function<void(const std::string& id)>;
  GtkMenuInstaller(GtkWindow* window, GtkBox* box, WebKitWebView* view, OnItem on_item);
  ~GtkMenuInstaller() override;

  Status install(const MenuBar& bar) override;

 private:
  struct ItemContext;
  GtkWidget* build_node(const MenuNode& node, const AboutInfo& about);
  GtkWidget* build_standard(StandardItem which, const AboutInfo& about);
  void bind_accelerator(GtkWidget* item, const std::string& text);

  GtkWindow* window_;
  GtkBox* box_;
  WebKitWebView* view_;
  OnItem on_item_;
  GtkAccelGroup* accel_group_ = nullptr;
  std::vector<std::unique_ptr<ItemContext>> contexts_;
};

}  // namespace quillmor::shell
