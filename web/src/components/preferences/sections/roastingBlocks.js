// The blocks of the Roasting section, top to bottom. A block is a component without props; a new
// block (batch numbering, job-card printing) is one line here, after the planner.
import BatchNumberingBlock from './roasting/BatchNumberingBlock.vue'
import DetectionBlock from './roasting/DetectionBlock.vue'
import JobCardPrintingBlock from './roasting/JobCardPrintingBlock.vue'
import RoastPlannerBlock from './roasting/RoastPlannerBlock.vue'

export const ROASTING_BLOCKS = Object.freeze([
  { id: 'detection', component: DetectionBlock },
  { id: 'planner', component: RoastPlannerBlock },
  { id: 'batchNumbering', component: BatchNumberingBlock },
  { id: 'jobCards', component: JobCardPrintingBlock },
])
