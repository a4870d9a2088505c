#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/error.hpp"
#include "shell/menu_texts.hpp"

namespace quillmor::shell {

// The desktop's ready-made items: the host gives them their usual shortcuts and actions, and they
// never reach the menu-event handler.
enum class StandardItem {
  about,
  quit,
  undo,
  redo,
  cut,
  copy,
  paste,
  select_all,
  fullscreen,
  minimize,
  maximize,
  close_window,
};

struct MenuNode {
  enum class Kind { item, standard, separator, submenu };
  Kind kind = Kind::item;
  std::string id;           // custom items only
  std::string title;        // every entry but separators
  std::string accelerator;  // as written, such as "CmdOrCtrl+,"; empty for none
  StandardItem standard = StandardItem::about;
  std::vector<MenuNode> children;  // submenus only
};

struct AboutInfo {
  std::string name;
  std::string version;
};

struct MenuBar {
  std::vector<MenuNode> submenus;  // "Quillmor", "Edit", "View", "Window"
  AboutInfo about;
};

// The application's menu bar with the titles of `texts` (the page's language). Fails when an
// entry cannot be made (a custom item without id or title, or an id used twice).
Result<MenuBar> build_app_menu(const AboutInfo& about, const MenuTexts& texts);

// One row of the program's tables: id and (View only) accelerator; its title is the text of the
// same place in MenuTexts' sections or destinations.
struct MenuRow {
  std::string_view id;
  std::string_view accelerator;
};
const std::vector<MenuRow>& open_preferences_rows();
const std::vector<MenuRow>& view_navigation_rows();

// An accelerator text as the host binds it: the key (a key name such as "comma", "plus", "s",
// "0") and the modifiers. CmdOrCtrl is Control here. Nothing when the text does not parse; the
// item is then made without a shortcut.
struct Accelerator {
  bool control = false;
  bool shift = false;
  bool alt = false;
  std::string key;
};
std::optional<Accelerator> parse_accelerator(std::string_view text);

}  // namespace quillmor::shell

namespace quillmor::shell {

// Builds the menu bar in one of the page's languages.
using MenuBuilder = std::function<Result<MenuBar>(std::string_view locale)>;

// Puts a menu bar into the host's window. The loopback host has no window and no installer.
class MenuInstaller {
 public:
  virtual ~MenuInstaller() = default;
  // The language the page speaks now: the one the bar is built in.
  virtual std::string language() const = 0;
  // Installs `bar`, and from then on puts `rebuild`'s bar in its place whenever the page changes
  // its language, so the menu never speaks another language than the page.
  virtual Status install(const MenuBar& bar, MenuBuilder rebuild) = 0;
};

}  // namespace quillmor::shell
