// Spaces the start times of a series of roasts over the roasting day: round-robin over the
// roasters, each roast followed by its cooldown (unless roasts may overlap), never starting inside
// a working break. Times are minutes after midnight inside; a series running past midnight wraps.

const MINUTES_PER_DAY = 1440

/** Minutes after midnight of "H:MM" or "HH:MM", or null. */
export function readClock(text) {
  const match = /^(\d{1,2}):(\d{2})$/.exec(typeof text === 'string' ? text.trim() : '')
  if (!match) return null
  const hours = Number(match[1])
  const minutes = Number(match[2])
  if (hours > 23 || minutes > 59) return null
  return hours * 60 + minutes
}

export function writeClock(minutes) {
  const wrapped = ((Math.round(minutes) % MINUTES_PER_DAY) + MINUTES_PER_DAY) % MINUTES_PER_DAY
  const pad = (n) => String(n).padStart(2, '0')
  return `${pad(Math.floor(wrapped / 60))}:${pad(wrapped % 60)}`
}

function usableBreaks(breaks) {
  const list = []
  for (const entry of Array.isArray(breaks) ? breaks : []) {
    const start = readClock(entry?.start)
    const end = readClock(entry?.end)
    if (start !== null && end !== null && end > start) list.push({ start, end })
  }
  return list.sort((a, b) => a.start - b.start)
}

function outOfBreaks(t, breaks) {
  let moved = true
  while (moved) {
    moved = false
    for (const b of breaks) {
      if (t >= b.start && t < b.end) {
        t = b.end
        moved = true
      }
    }
  }
  return t
}

const positive = (n) => Math.max(Number(n) || 0, 0)

export function planBatchTimes({
  startHHMM,
  count,
  roastMinutes,
  cooldownMinutes,
  warmupMinutes,
  breaks,
  roasters,
  allowOverlap,
  dayEndHHMM,
}) {
  const total = Math.floor(Number(count) || 0)
  if (total <= 0) return { times: [], overrunsDay: false, endsHHMM: startHHMM }
  const start = readClock(startHHMM)
  if (start === null) return { times: Array(total).fill(startHHMM), overrunsDay: false, endsHHMM: startHHMM }
  const roast = Number(roastMinutes)
  if (!(roast > 0) || !Number.isFinite(roast)) {
    const at = writeClock(start)
    return { times: Array(total).fill(at), overrunsDay: false, endsHHMM: at }
  }

  const free = usableBreaks(breaks)
  const step = roast + (allowOverlap ? 0 : positive(cooldownMinutes))
  const machines = Math.max(Math.floor(Number(roasters) || 0), 1)
  const nextFree = Array(machines).fill(start + positive(warmupMinutes))
  let end = start
  const times = []
  for (let i = 0; i < total; i++) {
    const r = i % machines
    const t = outOfBreaks(nextFree[r], free)
    times.push(writeClock(t))
    end = Math.max(end, t + roast)
    nextFree[r] = t + step
  }
  const dayEnd = readClock(dayEndHHMM)
  return { times, overrunsDay: dayEnd !== null && end > dayEnd, endsHHMM: writeClock(end) }
}
