// Show folder on a desktop without a file manager: the core's failure ends with the backups
// folder's path, and the page tells the user where to look instead of the bare failure.

const OPENER_FAILED = /^could not open the backups folder: (.+)$/s
const OPENER_MISSING = /^could not open the folder: .*; the backups folder is (.+)$/s

/** The backups folder named by a failed Show folder, or null for any other failure text. */
export function revealFailureFolder(text) {
  const raw = String(text ?? '')
  const match = OPENER_FAILED.exec(raw) ?? OPENER_MISSING.exec(raw)
  return match ? match[1] : null
}
