// A live reading as the core sends it: every field present, a sensor the machine lacks null.
// Its time stamp follows its elapsed seconds unless one is given.

/** A reading with `fields` over an idle machine's (no sensor, state 0). */
export function liveSample(fields = {}) {
  const elapsedSeconds = fields.elapsedSeconds ?? 0
  return {
    timestampMs: 1000 + elapsedSeconds * 1000,
    elapsedSeconds,
    btC: null,
    etC: null,
    rorCPerMin: null,
    gasPct: null,
    fanPct: null,
    drumRpm: null,
    inletC: null,
    stackC: null,
    damperPct: null,
    state: 0,
    ...fields,
  }
}
