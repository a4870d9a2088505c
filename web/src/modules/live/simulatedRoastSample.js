// One sample of the developer simulator's made-up roast at simulated second e: a charge drop to a
// turning point near 85 °C, a drying rise, a slower development and a plateau at 210 °C, with a
// little noise and the odd spike so that the screens see something like a real probe.

// The bean curve without noise; the first 15 s wobble around the charge temperature.
function baseBeanTemperature(e, withWobble) {
  if (e < 15) return withWobble ? 200 + 0.4 * Math.sin(e / 3) : 200
  if (e < 40) return 85 + 115 * Math.exp(-(e - 15) / 8)
  if (e < 255) return 85 + 65 * (1 - (1 - (e - 40) / 215) ** 1.4)
  if (e < 555) return 150 + 55 * (1 - (1 - (e - 255) / 300) ** 0.6)
  return 210
}

const oneDecimal = (value) => Math.round(value * 10) / 10

export function simulatedRoastSample(e, { now = Date.now(), random = Math.random } = {}) {
  let bt = baseBeanTemperature(e, true) + 0.6 * Math.sin(e / 18) + (random() - 0.5) + (random() - 0.5)
  if (random() < 0.025) bt += (random() - 0.5) * 8
  const et = bt + (35 - Math.min(20, e / 18)) + 0.5 * Math.sin(e / 11)
  const ror = ((bt - baseBeanTemperature(Math.max(0, e - 5), false)) / 5) * 60
  return {
    timestampMs: now,
    elapsedSeconds: e,
    btC: oneDecimal(bt),
    etC: oneDecimal(et),
    rorCPerMin: oneDecimal(ror),
    gasPct: oneDecimal(Math.max(20, 70 - e / 12)),
    fanPct: oneDecimal(Math.min(80, 30 + e / 12)),
    drumRpm: 56,
    inletC: null,
    stackC: null,
    damperPct: null,
    state: 1,
  }
}
