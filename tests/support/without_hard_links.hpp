#pragma once

// A filesystem that cannot hard-link (FAT drives, some network homes) without mounting one: work
// runs on a thread of its own on which every link() and linkat() fails with EPERM, as such a
// filesystem answers. The rest of the process links as before.

#include <functional>

namespace quillmor::testing {

// Runs `work` on that thread and waits for it. False (and `work` not run) where the kernel does
// not let the thread be restricted so.
bool run_without_hard_links(const std::function<void()>& work);

}  // namespace quillmor::testing
