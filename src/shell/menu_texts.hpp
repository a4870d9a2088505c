#pragma once
// The titles of the window's menu in each of the page's languages (see window_language.hpp). The
// navigation and Preferences entries use the page's own names for its destinations and sections,
// so the menu and the page never name one place two ways.

#include <array>
#include <string_view>

namespace quillmor::shell {

struct MenuTexts {
  std::string_view edit;    // the submenus after the application's own, which bears its name
  std::string_view view;
  std::string_view window;
  std::string_view about;   // the application submenu's items
  std::string_view preferences;
  std::string_view open_preferences;
  std::array<std::string_view, 9> sections;  // in the order of open_preferences_rows()
  std::string_view capture_screenshot;
  std::string_view capture_chart;
  std::string_view open_screenshots;
  std::string_view quit;
  std::string_view undo;    // Edit
  std::string_view redo;
  std::string_view cut;
  std::string_view copy;
  std::string_view paste;
  std::string_view select_all;
  std::array<std::string_view, 8> destinations;  // View, in the order of view_navigation_rows()
  std::string_view zoom_in;
  std::string_view zoom_out;
  std::string_view actual_size;
  std::string_view fullscreen;
  std::string_view minimize;  // Window
  std::string_view maximize;
  std::string_view close_window;
};

// The titles in one of page_locales(); any other code gives the English ones.
const MenuTexts& menu_texts(std::string_view locale);

}  // namespace quillmor::shell
