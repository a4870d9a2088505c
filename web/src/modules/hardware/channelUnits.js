// The unit a raw channel's value is read in, by the role it plays: the core converts temperatures
// to the profile's unit, but a gas or airflow channel carries a percentage whatever that unit is.

const PERCENT_ROLES = new Set(['gas', 'airflow', 'power', 'burner', 'humidity'])
const TEMPERATURE_ROLES = new Set(['bt', 'et', 'ibts', 'exhaust', 'inlet', 'drum', 'ambient', 'cooling_tray'])

/** The unit text after a channel's value: "%", "°F"/"°C" (per minute for the rate of rise), or none. */
export function channelValueUnit({ metric, unit } = {}) {
  const degrees = unit === 'F' ? '°F' : '°C'
  if (PERCENT_ROLES.has(metric)) return '%'
  if (metric === 'ror') return `${degrees}/min`
  if (TEMPERATURE_ROLES.has(metric)) return degrees
  // Pressure and vacuum come in the device's own units; a channel without a role (or a custom one)
  // is most often a probe not yet mapped.
  if (metric === 'pressure' || metric === 'vacuum') return ''
  return degrees
}
