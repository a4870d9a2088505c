// The page's way to have the web content process collect its script heap. The script engine
// collects by itself as the page allocates, but a page that has let go of a whole screen (a list
// left, a roast view gone) and then sits waiting allocates too little for a full collection to
// come: the screen's objects, its detached elements and their pixels stay held until then, so
// the window's memory climbs screen after screen and roast after roast.
#pragma once

namespace quillmor::web_process {

// The global the page finds its web process's calls under, in the window's own page only.
inline constexpr const char* kWebProcessGlobal = "__QUILLMOR_WEB_PROCESS__";

// Gives every main frame of this web process, as its window object is made, the global
// kWebProcessGlobal with two methods, each done before it returns (a pause, so the page asks while
// it waits):
//  - collectGarbage(): the script engine collects its heap in full and the process's C heap gives
//    the pages that frees back to the system (some milliseconds);
//  - releaseMemory(): the same, with the engine also releasing its caches and compiled code
//    (engine_memory_release.hpp) in between (some tens of milliseconds, and the next screen shown
//    compiles its code again: asked for once a roast is over, not after every screen).
// Call once, as the extension is initialised.
void offer_garbage_collection();

}  // namespace quillmor::web_process
