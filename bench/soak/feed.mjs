// What one device pushes: a bean temperature that steps by one degree with every push (100 to 1099,
// then round again) and an environment temperature of its own that never changes. The instant
// each bean value was last set tells how old a reading of it is when it arrives.
export class Feed {
  constructor(et) {
    this.et = et
    this.count = 0
    this.setAt = new Map()
    this.advance()
  }

  get bt() {
    return 100 + (this.count % 1000)
  }

  advance() {
    this.count += 1
    this.setAt.set(this.bt, performance.now())
  }

  /** Milliseconds since the device last held `bt` (null when it never did). */
  ageOf(bt, at) {
    const set = this.setAt.get(bt)
    return set === undefined ? null : at - set
  }

  /** True when the pair is one this device sent. */
  isRight(bt, et) {
    return et === this.et && this.setAt.has(bt)
  }
}
