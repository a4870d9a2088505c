#include "app/setup_app.hpp"

#include "connections/device_services.hpp"
#include "db/database.hpp"
#include "hardware/session/supervisor.hpp"
#include "lib/app.hpp"
#include "lib/logging.hpp"
#include "quillmor/version.hpp"
#include "roasting/roast_keeper.hpp"
#include "shell/app_menu.hpp"
#include "shell/menu_texts.hpp"

namespace quillmor {
namespace {

void install_menu(shell::MenuInstaller* installer) {
  // In the page's language, built again in each language the page changes to.
  shell::MenuBuilder build = [](std::string_view locale) {
    return shell::build_app_menu({.name = "Quillmor", .version = kProductVersion}, shell::menu_texts(locale));
  };
  auto bar = build(installer ? installer->language() : std::string());
  if (!bar) {
    log::warn(log::kLib, "build_menu failed", {{"error", bar.error().display()}});
    return;
  }
  if (!installer) return;
  if (auto installed = installer->install(*bar, build); !installed) {
    log::warn(log::kLib, "set_menu failed", {{"error", installed.error().display()}});
  }
}

}  // namespace

void setup_app(const std::shared_ptr<App>& app, shell::MenuInstaller* menu) {
  install_menu(menu);

  // Shared states, in this order: the discovery service (`svc`, which also starts the discovery
  // task), the USB-serial connection manager (`mgr`) and the hardware supervisor (`sup`). Each
  // area adds its registration here when it lands, e.g.
  //   app->states.manage(std::make_shared<hardware::HardwareSupervisor>());
  connections::register_device_services(app);
  app->states.manage(std::make_shared<hardware::HardwareSupervisor>());
  // The roast in progress (`keeper`), taken up from disk before any feed starts.
  if (auto database = app->states.get<db::Database>()) {
    app->states.manage(roasting::start_roast_keeper(database, app->events));
  }
}

}  // namespace quillmor
