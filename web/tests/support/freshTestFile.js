// Run before every unit test file (the test configuration's setup file).
import { freshPage } from './freshPage.js'
import { patientWaitFor } from './patientWaitFor.js'

patientWaitFor()
freshPage()
