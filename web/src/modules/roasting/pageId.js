// This page's own name among the pages open on the same core, so that it can tell the changes it
// handed the core from those of another page.
import { newUuidV4 } from '../device/index.js'

export const PAGE_ID = newUuidV4()
