#include "platform/file_manager.hpp"

#include <gio/gio.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include "platform/glib_handles.hpp"
#include "platform/session_bus.hpp"

extern char** environ;

namespace quillmor::platform {
namespace fs = std::filesystem;
namespace {

// Asks the desktop's file manager over D-Bus; false when there is none or it refuses.
bool ask_file_manager(const char* method, const fs::path& target) {
  if (!session_bus_known()) return false;
  GError* raw_error = nullptr;
  GObjectPtr<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &raw_error));
  GErrorPtr error(raw_error);
  if (!bus) return false;
  std::unique_ptr<gchar, GFree> uri(g_filename_to_uri(target.c_str(), nullptr, nullptr));
  if (!uri) return false;
  const gchar* uris[] = {uri.get(), nullptr};
  raw_error = nullptr;
  GVariant* reply = g_dbus_connection_call_sync(
      bus.get(), "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1",
      method, g_variant_new("(^ass)", uris, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &raw_error);
  error.reset(raw_error);
  if (!reply) return false;
  g_variant_unref(reply);
  return true;
}

// Runs "xdg-open <folder>" and waits; the folder argument is always a folder, never a file.
Status open_with_xdg_open(const fs::path& folder) {
  std::string program = "xdg-open";
  std::string argument = folder.string();
  std::vector<char*> argv = {program.data(), argument.data(), nullptr};
  pid_t pid = 0;
  const int rc = ::posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
  if (rc != 0) return Error(os_error(rc).display(), kOpenerNotStarted);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return Error(os_error(errno).display(), kOpenerNotStarted);
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return Error("the opener failed", kOpenerFailed);
  return {};
}

}  // namespace

Status show_folder(const fs::path& folder) {
  if (ask_file_manager("ShowFolders", folder)) return {};
  return open_with_xdg_open(folder);
}

Status show_item(const fs::path& item) {
  // The system calls end a path at its first NUL: "<file>\0/x" would be taken for <file> itself,
  // and its "folder" for the file, which the opener would then open.
  if (item.native().find('\0') != std::string::npos) return Error("no such item", kOpenerFailed);
  std::error_code ec;
  if (!item.is_absolute() || !fs::exists(item, ec)) return Error("no such item", kOpenerFailed);
  if (ask_file_manager("ShowItems", item)) return {};
  return open_with_xdg_open(item.parent_path());
}

}  // namespace quillmor::platform
