// The display status of a schedule row and its icon, shared by every schedule screen.

export const DISPLAY_STATUS_ICONS = {
  cancelled: 'mdi-close-circle-outline',
  complete: 'mdi-check-circle',
  roasted: 'mdi-fire',
  roasting: 'mdi-circle',
  ready: 'mdi-scale-balance',
  planning: 'mdi-circle-medium',
}

/** First match wins: the roast status outranks the weigh-out state. */
export function displayStatus(row) {
  const status = row?.status
  if (status === 'cancelled') return 'cancelled'
  if (status === 'done') return 'complete'
  if (status === 'roasted') return 'roasted'
  if (status === 'active') return 'roasting'
  if (row?.weightState === 'weighed_out') return 'ready'
  return 'planning'
}

export function displayStatusIcon(row) {
  return DISPLAY_STATUS_ICONS[displayStatus(row)]
}
