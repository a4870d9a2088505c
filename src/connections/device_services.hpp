#pragma once

#include <memory>

#include "lib/app.hpp"

namespace quillmor::connections {

// Creates the discovery service (starting the discovery task on the async runtime) and registers
// it as `svc`, then registers an idle USB-serial connection manager as `mgr`, in that order.
void register_device_services(const std::shared_ptr<App>& app);

}  // namespace quillmor::connections
