#pragma once

#include <memory>

namespace quillmor {

struct App;
namespace shell {
class MenuInstaller;
}

// The setup hook: runs once on the main thread when the host's event loop is ready. Builds and
// installs the native menu (failures are logged and start-up goes on), then registers the shared
// states that commands reach under `svc`, `mgr` and `sup`. `menu` is null for a host without a
// window. Never fails.
void setup_app(const std::shared_ptr<App>& app, shell::MenuInstaller* menu);

}  // namespace quillmor
