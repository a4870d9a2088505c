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

MenuNode standard(StandardItem which) {
  MenuNode node;
  node.kind = MenuNode::Kind::standard;
  node.standard = which;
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

Status check_entries(const std::vector<MenuNode>& nodes, std::set<std::string>& ids) {
  for (const auto& node : nodes) {
    if (node.kind == MenuNode::Kind::item) {
      if (node.id.empty() || node.title.empty()) return Error("a menu item needs an id and a title");
      if (!ids.insert(node.id).second) return Error("menu item id " + node.id + " is used twice");
    }
    if (node.kind == MenuNode::Kind::submenu) {
      if (node.title.empty()) return Error("a submenu needs a title");
      if (auto s = check_entries(node.children, ids); !s) return s;
    }
  }
  return {};
}

}  // namespace

const std::vector<MenuRow>& open_preferences_rows() {
  static const std::vector<MenuRow> rows{
      {"prefs_section_appearance", "Appearance", ""}, {"prefs_section_units", "Units", ""},
      {"prefs_section_chart", "Chart", ""},           {"prefs_section_roasting", "Roasting", ""},
      {"prefs_section_machines", "Machines", ""},     {"prefs_section_team", "Team", ""},
      {"prefs_section_cloud", "Cloud", ""},           {"prefs_section_hardware", "Hardware", ""},
      {"prefs_section_about", "About", ""},
  };
  return rows;
}

const std::vector<MenuRow>& view_navigation_rows() {
  static const std::vector<MenuRow> rows{
      {"nav_dest_live", "Live Roast", "CmdOrCtrl+0"},
      {"nav_dest_schedule", "Schedule", "CmdOrCtrl+1"},
      {"nav_dest_roasts", "Roasts", "CmdOrCtrl+2"},
      {"nav_dest_inventory", "Inventory", "CmdOrCtrl+3"},
      {"nav_dest_green-beans", "Green Beans", "CmdOrCtrl+4"},
      {"nav_dest_profiles", "Coffee Profiles", "CmdOrCtrl+5"},
      {"nav_dest_cuppings", "Cuppings", "CmdOrCtrl+6"},
      {"nav_dest_buy-green", "Buy Green", "CmdOrCtrl+7"},
  };
  return rows;
}

Result<MenuBar> build_app_menu(const AboutInfo& about) {
  std::vector<MenuNode> prefs;
  for (const auto& row : open_preferences_rows()) prefs.push_back(item(row.id, row.title, row.accelerator));

  // The desktop menus of this platform have no Services, Hide, Hide Others or Show All: those
  // standard items (and the separators around them) are left out.
  std::vector<MenuNode> app{
      standard(StandardItem::about),
      separator(),
      item("open_prefs", "Preferences\u2026", "CmdOrCtrl+,"),
      submenu("Open Preferences", std::move(prefs)),
      separator(),
      item("capture_screenshot", "Capture Screenshot", "Shift+CmdOrCtrl+S"),
      item("capture_chart", "Capture Chart", "Alt+CmdOrCtrl+S"),
      item("open_screenshots", "Open Screenshots Folder", "Alt+Shift+CmdOrCtrl+S"),
      separator(),
      standard(StandardItem::quit),
  };

  std::vector<MenuNode> edit{
      standard(StandardItem::undo), standard(StandardItem::redo),  separator(),
      standard(StandardItem::cut),  standard(StandardItem::copy),  standard(StandardItem::paste),
      standard(StandardItem::select_all),
  };

  std::vector<MenuNode> view;
  for (const auto& row : view_navigation_rows()) view.push_back(item(row.id, row.title, row.accelerator));
  view.push_back(separator());
  view.push_back(item("zoom_in", "Zoom In", "CmdOrCtrl+Plus"));
  view.push_back(item("zoom_out", "Zoom Out", "CmdOrCtrl+-"));
  view.push_back(item("zoom_reset", "Actual Size"));
  view.push_back(separator());
  view.push_back(standard(StandardItem::fullscreen));

  std::vector<MenuNode> window{
      standard(StandardItem::minimize),
      standard(StandardItem::maximize),
      separator(),
      standard(StandardItem::close_window),
  };

  MenuBar bar;
  bar.about = about;
  bar.submenus = {submenu("Quillmor", std::move(app)), submenu("Edit", std::move(edit)), submenu("View", std::move(view)),
                  submenu("Window", std::move(window))};
  std::set<std::string> ids;
  if (auto s = check_entries(bar.submenus, ids); !s) return s.error();
  return bar;
}

std::optional<Accelerator> parse_accelerator(std::string_view text) {
  if (text.empty()) return std::nullopt;
  Accelerator accel;
  std::vector<std::string> parts;
  // "CmdOrCtrl+-" and "CmdOrCtrl++" carry the key itself after the last "+".
  std::size_t start = 0;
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
    accel.key = "F" + lower.substr(1);
  } else {
    return std::nullopt;
  }
  return accel;
}

}  // namespace quillmor::shell
