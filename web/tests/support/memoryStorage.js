// A Web Storage over a Map, for code that mirrors values into local storage. Setting `broken`
// makes every call throw, like a storage the browser has blocked.
export function memoryStorage(initial = {}) {
  const map = new Map(Object.entries(initial))
  const check = () => {
    if (storage.broken) throw new Error('blocked')
  }
  const storage = {
    map,
    broken: false,
    get length() {
      check()
      return map.size
    },
    key: (i) => [...map.keys()][i] ?? null,
    getItem(name) {
      check()
      return map.has(name) ? map.get(name) : null
    },
    setItem(name, value) {
      check()
      map.set(name, String(value))
    },
    removeItem(name) {
      check()
      map.delete(name)
    },
    clear() {
      check()
      map.clear()
    },
  }
  return storage
}
