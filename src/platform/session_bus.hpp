#pragma once

namespace quillmor::platform {

// Whether this process has a session bus to talk to: its address is set, or the per-user bus
// socket exists. Without one, GIO would try to start a bus of its own (X11 autolaunch), which we
// never want from a command.
bool session_bus_known();

}  // namespace quillmor::platform
