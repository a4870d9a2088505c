// The machine settings (gas, fan, drum) that the newest live sample carries, each in a ref of its
// own that changes only when its value does. The faders and the chart's manual lanes read them: a
// machine moves its settings a few times a minute while its readings come twenty times a second,
// and a fader that derived its value from the newest sample was asked again at every tick.
import { readonly, ref } from 'vue'
import { MACHINE_KEYS, fedMachineValue } from './roastViewData.js'

const values = Object.fromEntries(MACHINE_KEYS.map((key) => [key, ref(null)]))

/** Takes the machine settings of `sample` (null: no sample, every fader manual). */
export function followNewestSample(sample) {
  for (const key of MACHINE_KEYS) values[key].value = fedMachineValue(sample, key)
}

/** Per machine key, the value the machine feeds (read only), or null while its fader is manual. */
export const fedMachineValues = Object.freeze(Object.fromEntries(MACHINE_KEYS.map((key) => [key, readonly(values[key])])))
