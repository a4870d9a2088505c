/*
 * Builds the menu bar as a tree of nodes and, separately, turns accelerator texts into a key and
 * modifiers. build_app_menu pairs the fixed id tables with translated titles by position, moves
 * the finished lists into four submenus and has the whole tree checked before it is returned.
 * Nodes keep their accelerators as plain text, so a text that does not parse never makes the build
 * fail.
 */
#include "shell/app_menu.hpp"

#include <algorithm>
#include <cctype>
#include <set>

namespace quillmor::shell {
namespace {

MenuNode item(std::string_view id, std::string_view title, std::string_view accelerator = {}) {
  MenuNode node;
  node.kind = MenuNode::Kind::item;
  node.id = id;
  node.title = title;
  node.accelerator = accelerator;
  return node;
}

MenuNode standard(StandardItem which, std::string_view title) {
  MenuNode node;
  node.kind = MenuNode::Kind::standard;
  node.standard = which;
  node.title = title;
  return node;
}

MenuNode separator() {
  MenuNode node;
  node.kind = MenuNode::Kind::separator;
  return node;
}

MenuNode submenu(std::string_view title, std::vector<MenuNode> children) {
  MenuNode node;
  node.kind = MenuNode::Kind::submenu;
  node.title = title;
  node.children = std::move(children);
  return node;
}

// Walks the tree depth first and stops at the first fault. The recursion passes the same `ids` on,
// so an id must be unique in the whole bar and not just within its submenu. Separators carry
// nothing to check.
Status check_entries(const std::vector<MenuNode>& nodes, std::set<std::string>& ids) {
  for (const auto& node : nodes) {
    if (node.kind == MenuNode::Kind::item) {
      if (node.id.empty() || node.title.empty()) return Error("a menu item needs an id and a title");
      if (!ids.insert(node.id).second) return Error("menu item id " + node.id + " is used twice");
    }
    if (node.kind == MenuNode::Kind::standard && node.title.empty()) return Error("a standard item needs a title");
    if (node.kind == MenuNode::Kind::submenu) {
      if (node.title.empty()) return Error("a submenu needs a title");
      if (auto s = check_entries(node.children, ids); !s) return s;
    }
  }
  return {};
}

}  // namespace

// The order is part of the contract: build_app_menu gives row i the title texts.sections.at(i), so
// "prefs_section_units" at index 1 takes the second title. Moving a row without its title
// mislabels the entry, and a row without a title makes at() throw. The views point at string
// literals and so stay valid.
const std::vector<MenuRow>& open_preferences_rows() {
  static const std::vector<MenuRow> rows{
      {"prefs_section_appearance", ""}, {"prefs_section_units", ""},    {"prefs_section_chart", ""},
      {"prefs_section_roasting", ""},   {"prefs_section_machines", ""}, {"prefs_section_team", ""},
      {"prefs_section_cloud", ""},      {"prefs_section_hardware", ""}, {"prefs_section_about", ""},
  };
  return rows;
}

// Paired by position with texts.destinations, under the same rule as the preferences rows. Here
// the digit of each shortcut is also the row's index: "nav_dest_roasts" is row 2 and has
// CmdOrCtrl+2.
const std::vector<MenuRow>& view_navigation_rows() {
  static const std::vector<MenuRow> rows{
      {"nav_dest_live", "CmdOrCtrl+0"},      {"nav_dest_schedule", "CmdOrCtrl+1"},
      {"nav_dest_roasts", "CmdOrCtrl+2"},    {"nav_dest_inventory", "CmdOrCtrl+3"},
      {"nav_dest_green-beans", "CmdOrCtrl+4"}, {"nav_dest_profiles", "CmdOrCtrl+5"},
      {"nav_dest_cuppings", "CmdOrCtrl+6"},  {"nav_dest_buy-green", "CmdOrCtrl+7"},
  };
  return rows;
}

Result<MenuBar> build_app_menu(const AboutInfo& about, const MenuTexts& texts) {
  std::vector<MenuNode> prefs;
  const auto& section_rows = open_preferences_rows();
  for (std::size_t i = 0; i < section_rows.size(); ++i) {
    prefs.push_back(item(section_rows[i].id, texts.sections.at(i), section_rows[i].accelerator));
  }

  // The desktop menus of this platform have no Services, Hide, Hide Others or Show All: those
  // standard items (and the separators around them) are left out.
  std::vector<MenuNode> app{
      standard(StandardItem::about, texts.about),
      separator(),
      item("open_prefs", texts.preferences, "CmdOrCtrl+,"),
      submenu(texts.open_preferences, std::move(prefs)),
      separator(),
      item("capture_screenshot", texts.capture_screenshot, "Shift+CmdOrCtrl+S"),
      item("capture_chart", texts.capture_chart, "Alt+CmdOrCtrl+S"),
      item("open_screenshots", texts.open_screenshots, "Alt+Shift+CmdOrCtrl+S"),
      separator(),
      standard(StandardItem::quit, texts.quit),
  };

  std::vector<MenuNode> edit{
      standard(StandardItem::undo, texts.undo), standard(StandardItem::redo, texts.redo),
      separator(),
      standard(StandardItem::cut, texts.cut),   standard(StandardItem::copy, texts.copy),
      standard(StandardItem::paste, texts.paste), standard(StandardItem::select_all, texts.select_all),
  };

  std::vector<MenuNode> view;
  const auto& destination_rows = view_navigation_rows();
  for (std::size_t i = 0; i < destination_rows.size(); ++i) {
    view.push_back(item(destination_rows[i].id, texts.destinations.at(i), destination_rows[i].accelerator));
  }
  view.push_back(separator());
  // The key is spelled as a word here, while the next entry uses the sign itself;
  // parse_accelerator takes both forms, giving "plus" and "minus".
  view.push_back(item("zoom_in", texts.zoom_in, "CmdOrCtrl+Plus"));
  view.push_back(item("zoom_out", texts.zoom_out, "CmdOrCtrl+-"));
  // Has no shortcut; CmdOrCtrl+0 already belongs to the first navigation row.
  view.push_back(item("zoom_reset", texts.actual_size));
  view.push_back(separator());
  view.push_back(standard(StandardItem::fullscreen, texts.fullscreen));

  std::vector<MenuNode> window{
      standard(StandardItem::minimize, texts.minimize),
      standard(StandardItem::maximize, texts.maximize),
      separator(),
      standard(StandardItem::close_window, texts.close_window),
  };

  MenuBar bar;
  bar.about = about;
  // The application submenu bears the application's name, in every language.
  bar.submenus = {submenu(about.name, std::move(app)), submenu(texts.edit, std::move(edit)),
                  submenu(texts.view, std::move(view)), submenu(texts.window, std::move(window))};
  // Checked once the bar is complete, so that one set sees the ids of all four submenus together.
  std::set<std::string> ids;
  if (auto s = check_entries(bar.submenus, ids); !s) return s.error();
  return bar;
}

// Splits the text at each "+", reads the last part as the key and the parts before it as
// modifiers. One unknown part rejects the whole text, so a shortcut is never bound with a modifier
// missing.
std::optional<Accelerator> parse_accelerator(std::string_view text) {
  if (text.empty()) return std::nullopt;
  Accelerator accel;
  std::vector<std::string> parts;
  // "CmdOrCtrl+-" and "CmdOrCtrl++" carry the key itself after the last "+".
  std::size_t start = 0;
  // "Shift+CmdOrCtrl+S" splits at 5 and 15, and the rest from 16 is "S". In "CmdOrCtrl++" the
  // second round starts at 10 and finds a "+" there as the last character, so that sign is the
  // key. "Ctrl+" leaves start equal to the size; the loop must still run then, to add the empty
  // last part that is refused below.
  while (start <= text.size()) {
    auto plus = text.find('+', start);
    if (plus == start && plus + 1 == text.size()) {
      parts.emplace_back("+");
      break;
    }
    if (plus == std::string_view::npos) {
      parts.emplace_back(text.substr(start));
      break;
    }
    parts.emplace_back(text.substr(start, plus - start));
    start = plus + 1;
  }
  if (parts.empty() || parts.back().empty()) return std::nullopt;
  // The bound `i + 1 < parts.size()` leaves out the key and holds for a lone key too. Case is
  // ignored and a repeated modifier changes nothing; an empty one, as in "+S", is refused.
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    std::string mod = parts[i];
    std::transform(mod.begin(), mod.end(), mod.begin(), [](unsigned char c) { return std::tolower(c); });
    if (mod == "cmdorctrl" || mod == "commandorcontrol" || mod == "ctrl" || mod == "control" || mod == "cmd" ||
        mod == "command") {
      accel.control = true;
    } else if (mod == "shift") {
      accel.shift = true;
    } else if (mod == "alt" || mod == "option") {
      accel.alt = true;
    } else {
      return std::nullopt;
    }
  }
  std::string key = parts.back();
  std::string lower = key;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  // A capital letter does not imply Shift: "S" gives the key "s", and accel.shift is set only by a
  // written modifier. A plain "f" ends here, so the function key branch needs at least two
  // characters.
  if (key.size() == 1 && std::isalnum(static_cast<unsigned char>(key[0]))) {
    accel.key = lower;
  } else if (key == "," || lower == "comma") {
    accel.key = "comma";
  } else if (key == "+" || lower == "plus") {
    accel.key = "plus";
  } else if (key == "-" || lower == "minus") {
    accel.key = "minus";
  } else if (key == "=" || lower == "equal") {
    accel.key = "equal";
  } else if (key == "." || lower == "period") {
    accel.key = "period";
  } else if (lower.size() >= 2 && lower[0] == 'f' &&
             std::all_of(lower.begin() + 1, lower.end(), [](unsigned char c) { return std::isdigit(c); })) {
    // Gives the name a capital F whichever case was written: "f11" becomes "F11".
    accel.key = "F" + lower.substr(1);
  } else {
    return std::nullopt;
  }
  return accel;
}

}  // namespace quillmor::shell
