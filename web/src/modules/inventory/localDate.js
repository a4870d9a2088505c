// A received or cupped "day" is the roastery's calendar day, not the UTC one: a lot received at
// 00:30 in Tokyo belongs to that morning.

/** The local calendar day of the date as "YYYY-MM-DD". */
export function localIsoDate(date = new Date()) {
  const pad = (n) => String(n).padStart(2, '0')
  return `${date.getFullYear()}-${pad(date.getMonth() + 1)}-${pad(date.getDate())}`
}
