// The pane of each Preferences section. A section without a pane here shows "coming soon"; each
// section adds its one line when its pane exists.
import AboutSection from './AboutSection.vue'
import CloudSection from './CloudSection.vue'
import AppearanceSection from './sections/AppearanceSection.vue'
import AuditSection from './sections/AuditSection.vue'
import ChartSection from './sections/ChartSection.vue'
import DataSection from './sections/DataSection.vue'
import MachinesSection from './sections/MachinesSection.vue'
import RoastingSection from './sections/RoastingSection.vue'
import TeamSection from './sections/TeamSection.vue'
import UnitsSection from './sections/UnitsSection.vue'
import HardwareSettings from '../hardware/HardwareSettings.vue'

export const SECTION_COMPONENTS = Object.freeze({
  appearance: AppearanceSection,
  units: UnitsSection,
  chart: ChartSection,
  roasting: RoastingSection,
  machines: MachinesSection,
  team: TeamSection,
  cloud: CloudSection,
  audit: AuditSection,
  hardware: HardwareSettings,
  data: DataSection,
  about: AboutSection,
})

export function sectionComponent(id) {
  return SECTION_COMPONENTS[id] ?? null
}
