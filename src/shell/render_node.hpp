#pragma once

#include <filesystem>

// Whether the machine has a graphics processor the web view can draw with.
namespace quillmor::shell {

// True when the folder of the kernel's display devices ("/dev/dri") holds a render node
// ("renderD128" ...): the device a GPU driver is reached through without a display of its own.
// Without one, OpenGL on this machine is a software renderer.
bool has_render_node(const std::filesystem::path& dri_dir = "/dev/dri");

}  // namespace quillmor::shell
