// Storage for the flat point arrays of a chart redrawn from a long curve again and again (the live
// chart: the same seven 7,200-point series about once a second for hours). Each key keeps one
// Float64Array that grows when needed and is handed out again as a view of the length asked for,
// so a refresh writes its points into the storage of the last one instead of allocating anew.
// The chart library copies the points into its own store when it takes them, so overwriting them
// on the next refresh changes nothing drawn.

export class PointBuffers {
  #arrays = new Map()
  #kind

  /** `kind`: the typed array the storage is (the figures' Float64Array unless told). */
  constructor(kind = Float64Array) {
    this.#kind = kind
  }

  /** A typed array of `length` elements for `key`, over that key's kept storage. */
  take(key, length) {
    let storage = this.#arrays.get(key)
    if (!storage || storage.length < length) {
      // Grows by half again, so a buffer filling up one sample at a time reallocates rarely.
      storage = new this.#kind(Math.max(length, Math.ceil((storage?.length ?? 0) * 1.5)))
      this.#arrays.set(key, storage)
    }
    return storage.subarray(0, length)
  }
}

/** New arrays every time: for charts drawn once, whose option keeps its points. */
export const FRESH_POINTS = Object.freeze({ take: (_key, length) => new Float64Array(length) })
