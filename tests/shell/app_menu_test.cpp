#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/app_menu.hpp"

namespace quillmor::shell {
namespace {

// One line per entry: "item id|title|accelerator", "standard N", "separator" or "submenu title".
std::vector<std::string> flatten(const std::vector<MenuNode>& nodes) {
  std::vector<std::string> out;
  for (const auto& node : nodes) {
    switch (node.kind) {
      case MenuNode::Kind::item: out.push_back("item " + node.id + "|" + node.title + "|" + node.accelerator); break;
      case MenuNode::Kind::standard: out.push_back("standard " + std::to_string(static_cast<int>(node.standard))); break;
      case MenuNode::Kind::separator: out.push_back("separator"); break;
      case MenuNode::Kind::submenu: out.push_back("submenu " + node.title); break;
    }
  }
  return out;
}

std::string standard(StandardItem which) { return "standard " + std::to_string(static_cast<int>(which)); }

TEST(AppMenu, HasTheFourSubmenusWithTheirItemsInOrder) {
  auto bar = build_app_menu({"Quillmor", "1.1.34"});
  ASSERT_TRUE(bar) << bar.error().display();
  ASSERT_EQ(bar->submenus.size(), 4u);
  EXPECT_EQ(bar->submenus[0].title, "Quillmor");
  EXPECT_EQ(bar->submenus[1].title, "Edit");
  EXPECT_EQ(bar->submenus[2].title, "View");
  EXPECT_EQ(bar->submenus[3].title, "Window");
  EXPECT_EQ(bar->about.name, "Quillmor");
  EXPECT_EQ(bar->about.version, "1.1.34");

  EXPECT_EQ(flatten(bar->submenus[0].children), (std::vector<std::string>{
                                                     standard(StandardItem::about),
                                                     "separator",
                                                     "item open_prefs|Preferences\xE2\x80\xA6|CmdOrCtrl+,",
                                                     "submenu Open Preferences",
                                                     "separator",
                                                     "item capture_screenshot|Capture Screenshot|Shift+CmdOrCtrl+S",
                                                     "item capture_chart|Capture Chart|Alt+CmdOrCtrl+S",
                                                     "item open_screenshots|Open Screenshots Folder|Alt+Shift+CmdOrCtrl+S",
                                                     "separator",
                                                     standard(StandardItem::quit),
                                                 }));
  EXPECT_EQ(flatten(bar->submenus[0].children[3].children),
            (std::vector<std::string>{
                "item prefs_section_appearance|Appearance|", "item prefs_section_units|Units|",
                "item prefs_section_chart|Chart|",           "item prefs_section_roasting|Roasting|",
                "item prefs_section_machines|Machines|",     "item prefs_section_team|Team|",
                "item prefs_section_cloud|Cloud|",           "item prefs_section_hardware|Hardware|",
                "item prefs_section_about|About|",
            }));
  EXPECT_EQ(flatten(bar->submenus[1].children),
            (std::vector<std::string>{standard(StandardItem::undo), standard(StandardItem::redo), "separator",
                                      standard(StandardItem::cut), standard(StandardItem::copy),
                                      standard(StandardItem::paste), standard(StandardItem::select_all)}));
  EXPECT_EQ(flatten(bar->submenus[2].children), (std::vector<std::string>{
                                                     "item nav_dest_live|Live Roast|CmdOrCtrl+0",
                                                     "item nav_dest_schedule|Schedule|CmdOrCtrl+1",
                                                     "item nav_dest_roasts|Roasts|CmdOrCtrl+2",
                                                     "item nav_dest_inventory|Inventory|CmdOrCtrl+3",
                                                     "item nav_dest_green-beans|Green Beans|CmdOrCtrl+4",
                                                     "item nav_dest_profiles|Coffee Profiles|CmdOrCtrl+5",
                                                     "item nav_dest_cuppings|Cuppings|CmdOrCtrl+6",
                                                     "item nav_dest_buy-green|Buy Green|CmdOrCtrl+7",
                                                     "separator",
                                                     "item zoom_in|Zoom In|CmdOrCtrl+Plus",
                                                     "item zoom_out|Zoom Out|CmdOrCtrl+-",
                                                     "item zoom_reset|Actual Size|",
                                                     "separator",
                                                     standard(StandardItem::fullscreen),
                                                 }));
  EXPECT_EQ(flatten(bar->submenus[3].children),
            (std::vector<std::string>{standard(StandardItem::minimize), standard(StandardItem::maximize), "separator",
                                      standard(StandardItem::close_window)}));
}

TEST(AppMenu, EveryAcceleratorOfTheMenuParses) {
  struct Case {
    const char* text;
    bool control, shift, alt;
    const char* key;
  };
  const Case cases[] = {
      {"CmdOrCtrl+,", true, false, false, "comma"},
      {"Shift+CmdOrCtrl+S", true, true, false, "s"},
      {"Alt+CmdOrCtrl+S", true, false, true, "s"},
      {"Alt+Shift+CmdOrCtrl+S", true, true, true, "s"},
      {"CmdOrCtrl+0", true, false, false, "0"},
      {"CmdOrCtrl+7", true, false, false, "7"},
      {"CmdOrCtrl+Plus", true, false, false, "plus"},
      {"CmdOrCtrl+-", true, false, false, "minus"},
      {"CmdOrCtrl++", true, false, false, "plus"},
      {"F11", false, false, false, "F11"},
  };
  for (const auto& c : cases) {
    auto accel = parse_accelerator(c.text);
    ASSERT_TRUE(accel) << c.text;
    EXPECT_EQ(accel->control, c.control) << c.text;
    EXPECT_EQ(accel->shift, c.shift) << c.text;
    EXPECT_EQ(accel->alt, c.alt) << c.text;
    EXPECT_EQ(accel->key, c.key) << c.text;
  }
  for (const char* bad : {"", "Hyper+S", "CmdOrCtrl+", "CmdOrCtrl+Banana"}) {
    EXPECT_FALSE(parse_accelerator(bad)) << bad;
  }
}

}  // namespace
}  // namespace quillmor::shell
