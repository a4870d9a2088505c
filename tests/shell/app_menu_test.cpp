/*
 * Compares the menu bar that build_app_menu makes from an application name, a version and one
 * language's texts with the entries it must hold, and checks the parser of its accelerator
 * strings. The tree is read in two ways. flatten turns one level into lines that are matched
 * exactly against the English menu, while walk goes through the full depth and keeps what a
 * language may change apart from what it may not. The tests share no state and can run in any
 * order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "shell/app_menu.hpp"
#include "shell/window_language.hpp"

namespace quillmor::shell {
namespace {

// One line per entry: "item id|title|accelerator", "standard N", "separator" or "submenu title".
std::vector<std::string> flatten(const std::vector<MenuNode>& nodes) {
  std::vector<std::string> out;
  for (const auto& node : nodes) {
    switch (node.kind) {
      // All three parts are written even when one is empty, so an item without a shortcut ends in
      // a bar, as in "item zoom_reset|Actual Size|".
      case MenuNode::Kind::item: out.push_back("item " + node.id + "|" + node.title + "|" + node.accelerator); break;
      case MenuNode::Kind::standard: out.push_back("standard " + std::to_string(static_cast<int>(node.standard))); break;
      case MenuNode::Kind::separator: out.push_back("separator"); break;
      // Only the title is written. The children are not followed, so a test that cares about them
      // flattens them with a call of its own.
      case MenuNode::Kind::submenu: out.push_back("submenu " + node.title); break;
    }
  }
  return out;
}

// Builds the line exactly as flatten does, so the expected lists can name the enumerator and stay
// right when the numbers behind it change.
std::string standard(StandardItem which) { return "standard " + std::to_string(static_cast<int>(which)); }

TEST(AppMenu, HasTheFourSubmenusWithTheirItemsInOrder) {
  auto bar = build_app_menu({"Quillmor", "1.1.34"}, menu_texts("en-GB"));
  ASSERT_TRUE(bar) << bar.error().display();
  // The submenus are indexed below, so a wrong count has to end the test here.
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
  // Index 3 is the "Open Preferences" entry of the list above, after about, the separator and
  // open_prefs. Its sections carry no accelerator, hence the closing bar on each.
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
  // The digits follow the order of the destinations, from 0 for Live Roast to 7 for Buy Green.
  // CmdOrCtrl+0 is thereby taken, and zoom_reset is expected without a shortcut.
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

// Every entry as "kind id accelerator" and, apart, its title: what must not and what must change
// with the language.
struct Walked {
  // One line per node, separators included. The number of the standard item is part of it, so two
  // swapped entries such as cut and copy show up as a difference.
  std::vector<std::string> shape;
  // Shorter than shape, because separators add nothing here: the same index in the two lists does
  // not mean the same node.
  std::vector<std::string> titles;
};

// Visits a node before its children and appends to the one result passed down, so equal trees give
// equal positions and titles of two languages can be compared index by index.
void walk(const std::vector<MenuNode>& nodes, Walked& out) {
  for (const auto& node : nodes) {
    out.shape.push_back(std::to_string(static_cast<int>(node.kind)) + " " + node.id + " " +
                        std::to_string(static_cast<int>(node.standard)) + " " + node.accelerator);
    // A separator has no text to translate, and the language test demands that every collected
    // title is non-empty.
    if (node.kind != MenuNode::Kind::separator) out.titles.push_back(node.title);
    walk(node.children, out);
  }
}

// Uses EXPECT because the fatal ASSERT macros of GoogleTest only work in functions returning void.
// When the build fails, the failure is recorded and the result stays empty instead of the missing
// bar being read.
Walked walk_bar(std::string_view locale) {
  auto bar = build_app_menu({"Quillmor", "1.1.34"}, menu_texts(locale));
  EXPECT_TRUE(bar) << locale;
  Walked out;
  if (bar) walk(bar->submenus, out);
  return out;
}

TEST(AppMenu, EveryPageLanguageGivesTheSameMenuWithItsOwnTitles) {
  const auto english = walk_bar("en-GB");
  // Fixes the number of languages, so that one added or dropped is noticed. It also keeps the loop
  // below from passing over an empty list without checking anything.
  ASSERT_EQ(page_locales().size(), 18u);
  for (auto locale : page_locales()) {
    const auto own = walk_bar(locale);
    // The same entries, ids and shortcuts in every language: only what the user reads changes.
    EXPECT_EQ(own.shape, english.shape) << locale;
    // Fatal, because the loop below uses one index for both lists.
    ASSERT_EQ(own.titles.size(), english.titles.size()) << locale;
    // Counts the titles that differ from the English ones. The English menu tested above has 41
    // titles: 4 submenus, 7 entries and 9 sections under the first, then 6, 12 and 3. Half of that
    // rounds down to 20, so at least 21 have to differ. Locales starting with "en-" are exempt.
    std::size_t translated = 0;
    for (std::size_t i = 0; i < own.titles.size(); ++i) {
      EXPECT_FALSE(own.titles[i].empty()) << locale << " #" << i;
      // A soft hyphen the page uses to break a long word would show in a menu title.
      EXPECT_EQ(own.titles[i].find("\xC2\xAD"), std::string::npos) << locale << " " << own.titles[i];
      if (own.titles[i] != english.titles[i]) ++translated;
    }
    // Some words are the same in a language ("Team", "Cloud"); most are not.
    if (!locale.starts_with("en-")) EXPECT_GT(translated, own.titles.size() / 2) << locale;
  }
  // Spot checks with real words, since the count above would also accept text of a wrong language.
  // The application's name stays as it is, and the place of a title in the menu does not matter
  // here.
  const auto japanese = walk_bar("ja-JP");
  for (const char* title : {"Quillmor", "Quillmorについて", "環境設定…", "ハードウェア", "終了", "編集", "コピー", "表示",
                            "ライブ焙煎", "生豆を購入", "拡大", "ウインドウ", "ウインドウを閉じる"}) {
    EXPECT_NE(std::find(japanese.titles.begin(), japanese.titles.end(), title), japanese.titles.end()) << title;
  }
  // A language the page does not have gets the English menu.
  EXPECT_EQ(walk_bar("xx-YY").titles, english.titles);
}

TEST(AppMenu, EveryAcceleratorOfTheMenuParses) {
  // An accelerator text with the modifiers and the key name it must give. CmdOrCtrl has to come
  // out as control.
  struct Case {
    const char* text;
    bool control, shift, alt;
    const char* key;
  };
  // Signs are expected as words (comma, plus, minus), letters in lower case and F11 unchanged. In
  // "CmdOrCtrl++" the first plus separates and the second is the key, so it gives the same result
  // as "CmdOrCtrl+Plus".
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
    // The result is dereferenced below, so a text that does not parse ends the test.
    ASSERT_TRUE(accel) << c.text;
    EXPECT_EQ(accel->control, c.control) << c.text;
    EXPECT_EQ(accel->shift, c.shift) << c.text;
    EXPECT_EQ(accel->alt, c.alt) << c.text;
    EXPECT_EQ(accel->key, c.key) << c.text;
  }
  // Refused in turn: no text at all, an unknown modifier, a modifier without a key, and an unknown
  // key name.
  for (const char* bad : {"", "Hyper+S", "CmdOrCtrl+", "CmdOrCtrl+Banana"}) {
    EXPECT_FALSE(parse_accelerator(bad)) << bad;
  }
}

}  // namespace
}  // namespace quillmor::shell
