// The pane of each Preferences section. A section without a pane here shows "coming soon"; each
// section adds its one line when its pane exists.
import AboutSection from './AboutSection.vue'
import CloudSection from './CloudSection.vue'

export const SECTION_COMPONENTS = Object.freeze({
  cloud: CloudSection,
  about: AboutSection,
})

export function sectionComponent(id) {
  return SECTION_COMPONENTS[id] ?? null
}
