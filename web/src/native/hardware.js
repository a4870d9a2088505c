// The hardware commands: profiles, sessions, devices and diagnostics. Each resolves with the
// command's JSON result and rejects with its error text.
import { invokeCommand } from './index.js'

export const hardwarePresets = () => invokeCommand('hardware_presets')

export const hardwareDiscover = () => invokeCommand('hardware_discover')

// The page's one session is always the primary one, so `primary` is never passed.
export const hardwareStart = (profile) => invokeCommand('hardware_start', { profile })

export const hardwareStop = () => invokeCommand('hardware_stop')

export const hardwareStatus = () => invokeCommand('hardware_status')

export const hardwareTest = (profile) => invokeCommand('hardware_test', { profile })

export const hardwareProfileValidate = (json) => invokeCommand('hardware_profile_validate', { json })

export const hardwareProfileExport = (profile) => invokeCommand('hardware_profile_export', { profile })

export const hardwareRegisterScan = ({ profile, space, start, count, seconds }) =>
  invokeCommand('hardware_register_scan', { profile, space, start, count, seconds })

export const hardwareExportDiagnostics = () => invokeCommand('hardware_export_diagnostics')
