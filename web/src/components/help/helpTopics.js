// The help guide's topics in sidebar order, under their three groups. Texts live in the catalogue
// group "help" so the guide exists in every language.

export const HELP_GROUPS = Object.freeze([
  Object.freeze({
    id: 'start',
    topics: Object.freeze([
      { id: 'quickstart', icon: 'mdi-rocket-launch-outline' },
      { id: 'gettingStarted', icon: 'mdi-book-open-variant' },
    ]),
  }),
  Object.freeze({
    id: 'sections',
    topics: Object.freeze([
      { id: 'live', icon: 'mdi-record' },
      { id: 'schedule', icon: 'mdi-calendar-clock-outline' },
      { id: 'roasts', icon: 'mdi-fire' },
      { id: 'inventory', icon: 'mdi-warehouse' },
      { id: 'greenBeans', icon: 'mdi-sack-outline' },
      { id: 'profiles', icon: 'mdi-chart-bell-curve' },
      { id: 'cuppings', icon: 'mdi-coffee-outline' },
      { id: 'buyGreen', icon: 'mdi-cart-outline' },
    ]),
  }),
  Object.freeze({
    id: 'settings',
    topics: Object.freeze([{ id: 'settings', icon: 'mdi-cog-outline' }]),
  }),
])

export const HELP_TOPIC_IDS = Object.freeze(HELP_GROUPS.flatMap((g) => g.topics.map((t) => t.id)))
export const DEFAULT_HELP_TOPIC = 'quickstart'

export function isHelpTopic(id) {
  return typeof id === 'string' && HELP_TOPIC_IDS.includes(id)
}

/**
 * Renders one raw catalogue value to text: text stays as it is, a compiled message goes through
 * the renderer, anything else becomes its plain text form (empty when missing).
 */
export function renderMessage(value, render) {
  if (value === null || value === undefined) return ''
  if (typeof value === 'string') return value
  try {
    const text = render(value)
    return typeof text === 'string' ? text : String(text ?? '')
  } catch {
    return String(value)
  }
}
