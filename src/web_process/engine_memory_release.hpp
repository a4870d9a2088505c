// The web engine's own release of what it keeps to go faster: the memory it lets go when the
// system runs short (compiled script code, caches of styles, fonts, glyphs and resources, and the
// free pages of its allocator).
#pragma once

namespace quillmor::web_process {

// Has the engine release that memory now, before it returns; an engine that does not export its
// release keeps it. Call on the web process's main thread.
void release_engine_memory();

}  // namespace quillmor::web_process
