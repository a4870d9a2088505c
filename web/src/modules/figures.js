// Figures from the cloud can be anything a number can hold; a roastery's figures cannot. A value
// outside what its kind can mean (a charge at −1e308 °C, a lot of 1e300 kg) is shown as the dash,
// like a missing one, never as exponent text that widens its column.

export const FIGURE_RANGES = Object.freeze({
  temperatureC: Object.freeze([-273.15, 1500]),
  percent: Object.freeze([-1000, 1000]),
  kilograms: Object.freeze([-1e6, 1e6]),
  seconds: Object.freeze([-86_400, 86_400]),
  score: Object.freeze([0, 100]),
  price: Object.freeze([-1e9, 1e9]),
  metres: Object.freeze([-1000, 10_000]),
  year: Object.freeze([1000, 9999]),
})

/** The value when it is a finite number within the range, else null. */
export function plausibleFigure(value, range) {
  if (typeof value !== 'number' || !Number.isFinite(value)) return null
  return value >= range[0] && value <= range[1] ? value : null
}
