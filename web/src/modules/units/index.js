// The unit system of the page. The default follows the current locale live: a user who never chose
// units sees Fahrenheit and pounds in en-US and metric everywhere else.
import { computed } from 'vue'
import { currentLocale } from '../../i18n/index.js'
import { useSettings } from '../settings/index.js'
import * as f from './formatters.js'
import * as w from './weightShown.js'

export * from './formatters.js'
export { parseWeightKg } from './weightText.js'
export * from './weightShown.js'

export function resolveTempUnit(stored, locale) {
  if (stored === 'celsius' || stored === 'fahrenheit') return stored
  return locale === 'en-US' ? 'fahrenheit' : 'celsius'
}

export function resolveWeightUnit(stored, locale) {
  if (stored === 'metric' || stored === 'imperial') return stored
  return locale === 'en-US' ? 'imperial' : 'metric'
}

export function useUnits() {
  const settings = useSettings()
  const tempUnit = computed(() => resolveTempUnit(settings.get('units.temperature'), currentLocale.value))
  const weightUnit = computed(() => resolveWeightUnit(settings.get('units.weight'), currentLocale.value))
  return {
    tempUnit,
    weightUnit,
    tempSymbol: computed(() => f.tempSymbolFor(tempUnit.value)),
    weightSymbol: computed(() => f.weightSymbolFor(weightUnit.value)),
    formatTemp: (celsius, options) => f.formatTemp(celsius, tempUnit.value, options),
    formatRoR: (celsiusPerMinute, options) => f.formatRoR(celsiusPerMinute, tempUnit.value, options),
    formatWeight: (grams, options) => f.formatWeight(grams, weightUnit.value, options),
    formatWeightLbOz: f.formatWeightLbOz,
    // Weights kept in kilograms, shown and typed in the chosen unit.
    weightShown: (kg, decimals) => w.weightShown(kg, weightUnit.value, decimals),
    weighedShown: (kg) => w.weighedShown(kg, weightUnit.value),
    plannedWeightShown: (text) => w.plannedWeightShown(text, weightUnit.value),
    weightEntryText: (kg) => w.weightEntryText(kg, weightUnit.value),
    kgFromEntry: (text, startKg, startText) => w.kgFromEntry(text, weightUnit.value, startKg, startText),
    setTempUnit: (value) => settings.set('units.temperature', value),
    setWeightUnit: (value) => settings.set('units.weight', value),
    celsiusToFahrenheit: f.celsiusToFahrenheit,
    fahrenheitToCelsius: f.fahrenheitToCelsius,
    celsiusDeltaToFahrenheit: f.celsiusDeltaToFahrenheit,
  }
}
