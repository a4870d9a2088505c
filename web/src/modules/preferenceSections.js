// The eleven sections of the Preferences sidebar, in sidebar order. The ids are also the suffixes of
// the native menu's "prefs_section_" items.
export const PREFERENCE_SECTIONS = Object.freeze(
  [
    { id: 'appearance', icon: 'mdi-palette-outline', labelKey: 'preferences.sectionAppearance' },
    { id: 'units', icon: 'mdi-ruler', labelKey: 'preferences.sectionUnits' },
    { id: 'chart', icon: 'mdi-chart-line', labelKey: 'preferences.sectionChart' },
    { id: 'roasting', icon: 'mdi-fire', labelKey: 'preferences.sectionRoasting' },
    { id: 'machines', icon: 'mdi-coffee-maker-outline', labelKey: 'preferences.sectionMachines' },
    { id: 'team', icon: 'mdi-account-group-outline', labelKey: 'preferences.sectionTeam' },
    { id: 'cloud', icon: 'mdi-cloud-outline', labelKey: 'preferences.sectionCloud' },
    { id: 'audit', icon: 'mdi-history', labelKey: 'preferences.sectionAudit' },
    { id: 'hardware', icon: 'mdi-chip', labelKey: 'preferences.sectionHardware' },
    { id: 'data', icon: 'mdi-database-outline', labelKey: 'preferences.sectionData' },
    { id: 'about', icon: 'mdi-information-outline', labelKey: 'preferences.sectionAbout' },
  ].map(Object.freeze),
)

export const DEFAULT_PREFERENCE_SECTION = 'appearance'

const byId = new Map(PREFERENCE_SECTIONS.map((section) => [section.id, section]))

export function isPreferenceSection(id) {
  return typeof id === 'string' && byId.has(id)
}

export function preferenceSectionById(id) {
  return byId.get(id) ?? null
}
