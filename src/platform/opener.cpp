#include "platform/opener.hpp"

#include <gio/gio.h>

#include "platform/file_manager.hpp"

namespace quillmor::platform {
namespace {

std::string take_error(GError* error) {
  std::string text = error ? error->message : "unknown error";
  if (error) g_error_free(error);
  return text;
}

Status launch_default(const std::string& uri) {
  GError* error = nullptr;
  if (!g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error)) return Error(take_error(error));
  return {};
}

class DesktopOpener final : public Opener {
 public:
  Status open_url(const std::string& url) override {
    if (auto s = launch_default(url); !s) return Error("failed to open " + url + ": " + s.error().display());
    return {};
  }

  Status reveal(const std::vector<std::filesystem::path>& paths) override {
    if (paths.empty()) return Error("no item to reveal");
    for (const auto& path : paths) {
      if (auto shown = show_item(path); !shown) return shown;
    }
    return {};
  }
};

}  // namespace

std::shared_ptr<Opener> desktop_opener() { return std::make_shared<DesktopOpener>(); }

}  // namespace quillmor::platform
