/*
 * Fills the application's states with the device services, giving the connection manager the
 * system's port opener with its default time-out of 800 ms.
 */
#include "connections/device_services.hpp"

#include "connections/connection_manager.hpp"
#include "discovery/discovery_loop.hpp"

namespace quillmor::connections {

void register_device_services(const std::shared_ptr<App>& app) {
  app->states.manage(discovery::start_discovery(app));
  DriverSettings settings;
  settings.open = system_link_opener();
  app->states.manage(std::make_shared<ConnectionManager>(std::move(settings)));
}

}  // namespace quillmor::connections
