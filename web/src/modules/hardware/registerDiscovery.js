// Guided register discovery: the rows of a scan and the register map the user saves from them.
import { cloneProfile } from './storedProfiles.js'

export const SCAN_COUNT_MIN = 1
export const SCAN_COUNT_MAX = 256

export function clampScanCount(count) {
  const n = Math.trunc(Number(count))
  if (!Number.isFinite(n)) return SCAN_COUNT_MIN
  return Math.min(SCAN_COUNT_MAX, Math.max(SCAN_COUNT_MIN, n))
}

/** Changing registers first; within each group the scan's own order; each row without a role. */
export function orderedScanRows(rows) {
  const withRole = (Array.isArray(rows) ? rows : []).map((row) => ({ ...row, role: null }))
  return [...withRole.filter((row) => row.changed), ...withRole.filter((row) => !row.changed)]
}

/** The profile with the rows that have a role as its whole register list and channel table. */
export function profileWithDiscoveredMap(profile, rows, space) {
  const chosen = rows.filter((row) => row.role)
  const id = (row) => `hr${row.address}`
  const name = (row) => `Register ${row.address}`
  const next = cloneProfile(profile)
  next.modbus = {
    ...(next.modbus ?? {}),
    registers: chosen.map((row) => ({
      channelId: id(row),
      channelName: name(row),
      space,
      address: row.address,
      regType: 'uint16',
      scale: 1,
      offset: 0,
    })),
  }
  next.channels = chosen.map((row) => ({
    channelId: id(row),
    channelName: name(row),
    metric: row.role,
    calibrationOffset: 0,
    calibrationSlope: 1,
    probeType: 'vendor',
  }))
  next.registerMap = {
    ...(next.registerMap ?? {}),
    verification: 'user_imported',
    source: 'Discovered live via guided safe register scan.',
  }
  return next
}
