// What the window's web process offers the page beside the core's commands: its extension places
// them in the page. Outside the program's window they are absent, and asking for them does nothing.
const WEB_PROCESS_NAME = '__QUILLMOR_WEB_PROCESS__'

// Has the web process collect the page's script heap in full and give the memory that frees back to
// the system; returns once it has (a pause of some milliseconds, so ask while the page waits).
export function collectGarbage() {
  globalThis.window?.[WEB_PROCESS_NAME]?.collectGarbage?.()
}

// As collectGarbage, with the engine also releasing its caches and compiled code, which outlive
// any collection: a pause of some tens of milliseconds, and the next screen shown compiles its code
// again, so ask once a long stretch of work (a roast) is over, not after every screen.
export function releaseMemory() {
  globalThis.window?.[WEB_PROCESS_NAME]?.releaseMemory?.()
}
