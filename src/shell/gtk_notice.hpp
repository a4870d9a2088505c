#pragma once

// A message in a dialog of its own, for what must be said where the window would have opened when
// the window cannot open at all.

#include <string>

namespace quillmor::shell {

struct WindowNotice {
  std::string title;     // the dialog's title
  std::string headline;  // its message
  std::string body;      // the details under it, shown as they are (no markup)
};

// Shows the notice and returns once the user has closed it. GTK must have started on the display
// (gtk_start_on_display); call on the main thread.
void show_gtk_notice(const WindowNotice& notice);

}  // namespace quillmor::shell
