// The message catalogues, one JSON file per locale, built into the application script. en-GB is
// the reference every other catalogue mirrors.
const files = import.meta.glob('./catalogues/*.json', { eager: true, import: 'default' })

export const CATALOGUES = Object.fromEntries(
  Object.entries(files).map(([path, messages]) => [path.slice('./catalogues/'.length, -'.json'.length), messages]),
)
