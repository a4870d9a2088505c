// The processing methods a bean is kept with: stored as the English word the form offers ("Washed"),
// shown in the page's language. A method typed in by hand (or sent by the cloud) that is none of
// ours is shown as it stands.
import { t } from '../../i18n/index.js'

const PROCESS_KEYS = Object.freeze({
  washed: 'washed',
  natural: 'natural',
  honey: 'honey',
  anaerobic: 'anaerobic',
  'pulped natural': 'pulpedNatural',
  'wet-hulled': 'wetHulled',
})

/** The stored method in the page's language; any other text as it is. */
export function processName(value) {
  if (typeof value !== 'string') return value
  const key = PROCESS_KEYS[value.trim().toLowerCase()]
  return key ? t(`greenBeans.processes.${key}`) : value
}

/** Filter or form choices over stored methods: the stored word as the value, its name as the title. */
export const processChoices = (values) => values.map((value) => ({ value, title: processName(value) }))
