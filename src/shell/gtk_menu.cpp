/*
 * Turns the menu model into a GTK menu bar at the top of the window's box and keeps it in the
 * page's language. The first bar comes ready made through install, which also stores the function
 * that builds later ones; a change of language calls that function and shows its bar by the same
 * path. Submenus are built recursively, and what a clickable item needs when chosen sits in a
 * record owned by the installer, with the signal handler holding a bare pointer to it. So the
 * installer has to stay alive while its items can be chosen, and old widgets go before their
 * records.
 */
#include "shell/gtk_menu.hpp"

#include <vector>

#include "lib/logging.hpp"

namespace quillmor::shell {

// The data an item's "activate" handler receives. Each record is allocated on its own, so its
// address holds while the vector that owns it grows. A custom item reads only id, a standard one
// only standard and about.
struct GtkMenuInstaller::ItemContext {
  GtkMenuInstaller* owner;
  std::string id;
  StandardItem standard;
  AboutInfo about;
};

namespace {

// The shortcut of a standard item, as our accelerator text; empty for none.
const char* standard_accelerator(StandardItem which) {
  switch (which) {
    case StandardItem::about: return "";
    case StandardItem::quit: return "CmdOrCtrl+Q";
    case StandardItem::undo: return "CmdOrCtrl+Z";
    case StandardItem::redo: return "Shift+CmdOrCtrl+Z";
    case StandardItem::cut: return "CmdOrCtrl+X";
    case StandardItem::copy: return "CmdOrCtrl+C";
    case StandardItem::paste: return "CmdOrCtrl+V";
    case StandardItem::select_all: return "CmdOrCtrl+A";
    case StandardItem::fullscreen: return "F11";
    case StandardItem::minimize: return "";
    case StandardItem::maximize: return "";
    case StandardItem::close_window: return "CmdOrCtrl+W";
  }
  return "";
}

// Further keys that trigger the same item: a shortcut on plus also answers to "=" and the keypad's
// plus, one on minus to the keypad's minus. For other keys the list is empty and only the key
// itself is bound.
std::vector<guint> same_keys(guint key) {
  if (key == GDK_KEY_plus) return {GDK_KEY_equal, GDK_KEY_KP_Add};
  if (key == GDK_KEY_minus) return {GDK_KEY_KP_Subtract};
  return {};
}

// Returns at once instead of running a nested loop; the dialog lives on until its response signal,
// sent for closing too, destroys it.
void show_about(GtkWindow* parent, const AboutInfo& about) {
  GtkWidget* dialog = gtk_about_dialog_new();
  gtk_about_dialog_set_program_name(GTK_ABOUT_DIALOG(dialog), about.name.c_str());
  gtk_about_dialog_set_version(GTK_ABOUT_DIALOG(dialog), about.version.c_str());
  // The window's own icon, the page's logo; without one the dialog would show a missing image.
  if (GdkPixbuf* icon = parent ? gtk_window_get_icon(parent) : nullptr) {
    gtk_about_dialog_set_logo(GTK_ABOUT_DIALOG(dialog), icon);
  } else {
    gtk_about_dialog_set_logo_icon_name(GTK_ABOUT_DIALOG(dialog), nullptr);
  }
  gtk_window_set_transient_for(GTK_WINDOW(dialog), parent);
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  g_signal_connect(dialog, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
  gtk_widget_show(dialog);
}

void run_standard(GtkWindow* window, WebKitWebView* view, StandardItem which, const AboutInfo& about) {
  switch (which) {
    case StandardItem::about: return show_about(window, about);
    // The window is the program's only one: Quit closes it, and asks first as its close does.
    case StandardItem::quit: return gtk_window_close(window);
    case StandardItem::undo: return webkit_web_view_execute_editing_command(view, WEBKIT_EDITING_COMMAND_UNDO);
    case StandardItem::redo: return webkit_web_view_execute_editing_command(view, WEBKIT_EDITING_COMMAND_REDO);
    case StandardItem::cut: return webkit_web_view_execute_editing_command(view, WEBKIT_EDITING_COMMAND_CUT);
    case StandardItem::copy: return webkit_web_view_execute_editing_command(view, WEBKIT_EDITING_COMMAND_COPY);
    case StandardItem::paste: return webkit_web_view_execute_editing_command(view, WEBKIT_EDITING_COMMAND_PASTE);
    case StandardItem::select_all:
      return webkit_web_view_execute_editing_command(view, WEBKIT_EDITING_COMMAND_SELECT_ALL);
    case StandardItem::fullscreen: {
      // The GdkWindow is null until the window is realized, which counts as not fullscreen. The
      // state is asked for each time rather than remembered, so a change made through the window
      // manager is seen too.
      GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
      bool full = gdk && (gdk_window_get_state(gdk) & GDK_WINDOW_STATE_FULLSCREEN);
      return full ? gtk_window_unfullscreen(window) : gtk_window_fullscreen(window);
    }
    case StandardItem::minimize: return gtk_window_iconify(window);
    case StandardItem::maximize:
      return gtk_window_is_maximized(window) ? gtk_window_unmaximize(window) : gtk_window_maximize(window);
    case StandardItem::close_window: return gtk_window_close(window);
  }
}

}  // namespace

GtkMenuInstaller::GtkMenuInstaller(GtkWindow* window, GtkBox* box, WebKitWebView* view, WindowLanguageSource language,
                                   OnItem on_item)
    : window_(window), box_(box), view_(view), language_(std::move(language)), on_item_(std::move(on_item)) {}

// Needs accel_group_, which show creates before it builds any item. Control and Shift together
// give the mask 4 | 1 = 5, and GTK matches that mask along with the key.
void GtkMenuInstaller::bind_accelerator(GtkWidget* item, const std::string& text) {
  auto accel = parse_accelerator(text);
  if (!accel) return;  // an unreadable shortcut leaves the item without one
  guint key = gdk_keyval_from_name(accel->key.c_str());
  // GDK answers VoidSymbol for a key name it does not know; the item then stays usable by mouse,
  // without a shortcut.
  if (key == GDK_KEY_VoidSymbol || key == 0) return;
  auto mods = static_cast<GdkModifierType>((accel->control ? GDK_CONTROL_MASK : 0) | (accel->shift ? GDK_SHIFT_MASK : 0) |
                                           (accel->alt ? GDK_MOD1_MASK : 0));
  gtk_widget_add_accelerator(item, "activate", accel_group_, key, mods, GTK_ACCEL_VISIBLE);
  // The plus and minus of a zoom shortcut are typed without Shift on the "=" key and on the keypad
  // on most keyboards; those keys answer too, unshown in the menu.
  for (guint same : same_keys(key)) gtk_widget_add_accelerator(item, "activate", accel_group_, same, mods, GtkAccelFlags(0));
}

GtkWidget* GtkMenuInstaller::build_standard(const MenuNode& node, const AboutInfo& about) {
  const StandardItem which = node.standard;
  GtkWidget* item = gtk_menu_item_new_with_label(node.title.c_str());
  // The about details are copied into the record, because the bar they come from may be a local of
  // follow_page_language that is gone when the item is chosen.
  contexts_.push_back(std::make_unique<ItemContext>(ItemContext{this, {}, which, about}));
  g_signal_connect(item, "activate", G_CALLBACK(+[](GtkMenuItem*, gpointer data) {
                     auto* ctx = static_cast<ItemContext*>(data);
                     run_standard(ctx->owner->window_, ctx->owner->view_, ctx->standard, ctx->about);
                   }),
                   contexts_.back().get());
  if (const char* accelerator = standard_accelerator(which); *accelerator) bind_accelerator(item, accelerator);
  return item;
}

// Returns a new widget that the caller puts into a menu or bar, which then owns it. A submenu
// calls this again for its children in order, so nesting may go to any depth.
GtkWidget* GtkMenuInstaller::build_node(const MenuNode& node, const AboutInfo& about) {
  switch (node.kind) {
    case MenuNode::Kind::separator: return gtk_separator_menu_item_new();
    case MenuNode::Kind::standard: return build_standard(node, about);
    case MenuNode::Kind::item: {
      GtkWidget* item = gtk_menu_item_new_with_label(node.title.c_str());
      // StandardItem::about only fills the field here: this handler passes on the id and does not
      // look at it.
      contexts_.push_back(std::make_unique<ItemContext>(ItemContext{this, node.id, StandardItem::about, {}}));
      g_signal_connect(item, "activate", G_CALLBACK(+[](GtkMenuItem*, gpointer data) {
                         auto* ctx = static_cast<ItemContext*>(data);
                         if (ctx->owner->on_item_) ctx->owner->on_item_(ctx->id);
                       }),
                       contexts_.back().get());
      if (!node.accelerator.empty()) bind_accelerator(item, node.accelerator);
      return item;
    }
    case MenuNode::Kind::submenu: {
      GtkWidget* item = gtk_menu_item_new_with_label(node.title.c_str());
      GtkWidget* menu = gtk_menu_new();
      gtk_menu_set_accel_group(GTK_MENU(menu), accel_group_);
      for (const auto& child : node.children) gtk_menu_shell_append(GTK_MENU_SHELL(menu), build_node(child, about));
      gtk_menu_item_set_submenu(GTK_MENU_ITEM(item), menu);
      return item;
    }
  }
  return nullptr;
}

// Defaulted here and not in the header, since destroying the records needs the full ItemContext
// type, which only this source file defines.
GtkMenuInstaller::~GtkMenuInstaller() = default;

std::string GtkMenuInstaller::language() const { return language_ ? language_() : std::string(); }

Status GtkMenuInstaller::install(const MenuBar& bar, MenuBuilder rebuild) {
  if (!window_ || !box_) return Error("no window to hold the menu");
  rebuild_ = std::move(rebuild);
  // The bar passed in is taken to be in this language already, so a later follow_page_language
  // with the same answer leaves it alone.
  shown_language_ = language();
  show(bar);
  return {};
}

// Does nothing until install has shown a bar and given a rebuild function. With "en" shown and
// "de" wanted, the bar is rebuilt once; a second call finds "de" recorded and returns early.
void GtkMenuInstaller::follow_page_language() {
  if (!menubar_ || !rebuild_) return;
  auto wanted = language();
  if (wanted == shown_language_) return;
  auto bar = rebuild_(wanted);
  if (!bar) {
    log::warn(log::kShell, "the menu could not be built in the page's language",
              {{"language", wanted}, {"error", bar.error().display()}});
    return;
  }
  // Recorded only after the build succeeded: on failure the old bar and its language stay, and the
  // next call tries again.
  shown_language_ = std::move(wanted);
  show(*bar);
}

void GtkMenuInstaller::show(const MenuBar& bar) {
  if (!accel_group_) {
    accel_group_ = gtk_accel_group_new();
    gtk_window_add_accel_group(window_, accel_group_);
  }
  // The bar shown before goes with its items' shortcuts; nothing of it can be chosen any more, so
  // what its items were bound to goes too.
  if (menubar_) gtk_widget_destroy(menubar_);
  // Must follow the destroy, as the old items' handlers point into these records until then, and
  // must come before build_node fills the list for the new bar.
  contexts_.clear();
  menubar_ = gtk_menu_bar_new();
  for (const auto& submenu : bar.submenus) gtk_menu_shell_append(GTK_MENU_SHELL(menubar_), build_node(submenu, bar.about));
  gtk_box_pack_start(box_, menubar_, FALSE, FALSE, 0);
  // Packing puts the bar after the children already in the box, the page among them on a rebuild;
  // position 0 brings it back to the top.
  gtk_box_reorder_child(box_, menubar_, 0);
  gtk_widget_show_all(menubar_);
}

}  // namespace quillmor::shell
