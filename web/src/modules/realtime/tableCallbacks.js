// Who wants to hear that a cloud table changed. Modules that mirror a cloud table register here at
// their first use; the realtime client announces each change it is told of. Realtime is only a
// hint: every module also pulls on connect, so nothing depends on an announcement arriving.
const callbacks = new Map()

/** Runs `callback(table)` for every announcement about `table`; answers a function that ends it. */
export function onTableChanged(table, callback) {
  if (!callbacks.has(table)) callbacks.set(table, new Set())
  const set = callbacks.get(table)
  // A wrapper per registration, so registering the same function twice runs it twice.
  const entry = (name) => callback(name)
  set.add(entry)
  return () => set.delete(entry)
}

/** Runs the callbacks of one table in registration order; one that throws does not stop the rest. */
export function announceTableChange(table, logger = console) {
  const set = callbacks.get(typeof table === 'string' ? table : '')
  if (!set) return
  for (const callback of [...set]) {
    try {
      callback(table)
    } catch (error) {
      logger.warn('[realtime] table handler threw', error)
    }
  }
}
