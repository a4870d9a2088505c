/*
 * Saves window captures and chart images as PNG files, shows folders and files in the file
 * manager, and prints the page. Both kinds of image are named by the current second and go to the
 * folder from screenshots_dir. The free functions do the work and return a path or an error, so
 * code other than the page's commands can call them too. The command handlers unpack the
 * arguments, turn paths into JSON text, and move waits on the file manager to a separate lane.
 */
#include "commands/desktop.hpp"

#include <cerrno>
#include <string_view>

#include "db/database.hpp"
#include "lib/answer.hpp"
#include "lib/args.hpp"
#include "lib/clock.hpp"
#include "lib/utf8.hpp"
#include "platform/atomic_file.hpp"
#include "platform/file_manager.hpp"
#include "platform/pictures_dir.hpp"
#include "shell/host_window.hpp"

namespace quillmor::commands {
namespace fs = std::filesystem;
namespace {

// Integer division drops the milliseconds: 1999 ms gives "1", so files made within one second
// share the same stamp.
std::string seconds_now() { return std::to_string(now_ms() / 1000); }

// Borrows the bytes without copying, so the vector must outlive the view. The length travels with
// it, so zero bytes inside a PNG do not cut it short.
std::string_view as_text(const std::vector<std::uint8_t>& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// A path need not be valid UTF-8, but the JSON answer must be, so bytes that do not fit are
// replaced. Such a text may no longer name the file exactly.
Value path_value(const fs::path& path) { return Value(lossy_utf8(path.string())); }

// "bytes": an array of byte values, as the page sends a PNG file.
std::vector<std::uint8_t> bytes_arg(const Call& call) {
  auto list = arg<JsonArray>(call, "bytes");
  std::vector<std::uint8_t> bytes;
  bytes.reserve(list.value.size());
  for (const auto& item : list.value) {
    // The integer test comes first, so the range tests read whole numbers only. 0 and 255 pass; -1
    // and 256 are refused, because the cast below would otherwise turn 256 into 0.
    if (!item.is_number_integer() || item.get<std::int64_t>() < 0 || item.get<std::int64_t>() > 255) {
      args_detail::invalid(call, "bytes", "invalid value: " + args_detail::describe(item) + ", expected u8");
    }
    bytes.push_back(static_cast<std::uint8_t>(item.get<std::int64_t>()));
  }
  return bytes;
}

}  // namespace

Result<fs::path> screenshots_dir() { return platform::quillmor_pictures_dir(); }

Result<fs::path> capture_screenshot(shell::HostWindow* window) {
  // Our own window is captured from its pixels, which needs no screen-recording permission here.
  if (!window) return Error("main window not found");
  auto png = window->snapshot_png();
  if (!png) return Error("screenshot failed: " + png.error().display());
  // A snapshot can succeed and still hold no bytes; stopping here keeps an empty .png from being
  // written.
  if (png->empty()) return Error("screenshot failed: the window gave no image");
  // Read once, so that every name tried below carries the same second even if the clock moves on
  // during the loop.
  const std::string secs = seconds_now();
  auto folder = screenshots_dir();
  if (!folder) return folder.error();
  // Tries up to 999 names. With secs "1700" the first is quillmor-screenshot-1700.png, then
  // quillmor-screenshot-1700-2.png, and the last ends in -999.
  for (int n = 1; n < 1000; ++n) {
    const std::string suffix = n == 1 ? "" : "-" + std::to_string(n);
    const fs::path path = *folder / ("quillmor-screenshot-" + secs + suffix + ".png");
    auto written = platform::write_new_file_whole(path, as_text(*png));
    if (written) return path;
    // Only "file exists" leads to the next name. It is recognised by comparing message texts, so
    // write_new_file_whole must report it with the same wording as os_error(EEXIST).
    if (written.error().display() != os_error(EEXIST).display()) {
      return Error("write screenshot: " + written.error().display());
    }
  }
  return Error("write screenshot: " + os_error(EEXIST).display());
}

Result<fs::path> open_screenshots_dir() {
  auto folder = screenshots_dir();
  if (!folder) return folder.error();
  if (auto s = platform::show_folder(*folder); !s) {
    // The error's kind separates an opener that could not be started, where the cause is passed
    // on, from one that ran and failed, where the page gets a general message.
    if (s.error().kind() == platform::kOpenerNotStarted) return Error("open failed to run: " + s.error().display());
    return Error("could not open the screenshots folder");
  }
  return *folder;
}

Result<fs::path> save_chart_png(const std::vector<std::uint8_t>& bytes) {
  // Checked before the folder is looked up, so an empty image creates neither a folder nor a file.
  if (bytes.empty()) return Error("empty chart image");
  const std::string secs = seconds_now();
  auto folder = screenshots_dir();
  if (!folder) return folder.error();
  const fs::path path = *folder / ("quillmor-chart-" + secs + ".png");
  if (auto s = platform::write_file_whole(path, as_text(bytes)); !s) {
    return Error("write chart png: " + s.error().display());
  }
  return path;
}

void register_desktop_commands(CommandTable& table) {
  table.add("capture_screenshot", CommandClass::sync, [](Call& call) -> Result<Value> {
    // The window may be null here; capture_screenshot tests for that itself and answers "main
    // window not found".
    auto path = capture_screenshot(call.window.get());
    if (!path) return path.error();
    return path_value(*path);
  });
  table.add("screenshot_permission", CommandClass::sync, [](Call& call) -> Result<Value> {
    (void)arg<bool>(call, "prompt");
    // Capturing our own window needs no permission on this desktop: always granted, never a prompt.
    return Value(true);
  });
  // Showing a folder or a file waits on the file manager or another program: the blocking pool
  // does that wait, never the main thread.
  table.add("open_screenshots_dir", CommandClass::sync, [](Call& call) -> Result<Value> {
    return answer_from_waiting_lane(call, WaitKind::opener, platform::kOpenerBusy, []() -> Result<Value> {
      auto path = open_screenshots_dir();
      if (!path) return path.error();
      return path_value(*path);
    });
  });
  table.add("save_chart_png", CommandClass::sync, [](Call& call) -> Result<Value> {
    auto path = save_chart_png(bytes_arg(call));
    if (!path) return path.error();
    return path_value(*path);
  });
  table.add("reveal_in_finder", CommandClass::sync, [](Call& call) -> Result<Value> {
    auto path = arg<std::string>(call, "path");
    // The path is copied into the work, which may run after this handler has returned.
    return answer_from_waiting_lane(call, WaitKind::opener, platform::kOpenerBusy, [path]() -> Result<Value> {
      // The file manager shows the item in its folder; the item itself is never opened or run.
      if (auto s = platform::show_item(path); !s) {
        if (s.error().kind() == platform::kOpenerNotStarted) return Error("open failed to run: " + s.error().display());
        return Error("could not reveal the file");
      }
      return Value(nullptr);
    });
  });
  table.add("print_page", CommandClass::sync, [](Call& call) -> Result<Value> {
    if (!call.window) return Error("print_page needs the application window; this page is not shown in one");
    if (auto s = call.window->print(); !s) return s.error();
    return Value(nullptr);
  });
}

}  // namespace quillmor::commands
