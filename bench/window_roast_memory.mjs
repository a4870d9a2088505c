// The window's web process, roast after roast: a simulated roaster, each roast charged, marked,
// dropped after ROAST_S seconds (3) and saved, then, SETTLE_S seconds (3) back on the waiting view,
// the process's PSS, RSS and anonymous memory, its malloc heap and the page's element count, with
// the first roast's mappings by kind and each later roast's change by kind (malloc heap, other
// anonymous memory: the script engine's heap and its allocator's, libraries, fonts, shared memory).
// It measures and never fails: how much the window grows per roast depends on when the script
// engine chooses to collect, which differs from run to run.
// PROBE_ENV (JSON) adds environment variables to the window's, e.g. '{"WEBKIT_SKIA_ENABLE_CPU_RENDERING":"1"}'.
// usage, from web/: QUILLMOR_BINARY=../build/src/quillmor ROASTS=8 node ../bench/window_roast_memory.mjs
import { readFileSync } from 'node:fs'
import { invokeIn, offlineWithWeighedBatch, roastNextBatch, startSimulatedRoaster } from '../web/tests/window/liveRoastSetup.js'
import { processesOfHome, startWindow } from '../web/tests/window/webdriver_page.js'

const ROASTS = Number(process.env.ROASTS || 6)
const extraEnv = process.env.PROBE_ENV ? JSON.parse(process.env.PROBE_ENV) : {}

function smaps(pid) {
  const kinds = {}
  let name = null
  for (const line of readFileSync(`/proc/${pid}/smaps`, 'utf8').split('\n')) {
    const head = /^[0-9a-f]+-[0-9a-f]+ \S+ \S+ \S+ \S+\s*(.*)$/.exec(line)
    if (head) {
      const n = head[1]
      name = n === '' ? 'anon' : n.startsWith('/memfd:') ? 'memfd:' + n.slice(7).split(' ')[0] : n.startsWith('/dev/') ? n : n.startsWith('[') ? n : n.includes('.so') ? 'libs' : n.startsWith('/SYSV') ? 'sysv' : 'file:' + n.split('/').pop()
      continue
    }
    const m = /^(Pss|Rss|Anonymous):\s+(\d+) kB/.exec(line)
    if (m && name) {
      kinds[name] ??= { Pss: 0, Rss: 0, Anonymous: 0 }
      kinds[name][m[1]] += Number(m[2])
    }
  }
  return kinds
}

const win = await startWindow({ viewport: { width: 1440, height: 900 }, env: extraEnv })
const { page, home } = win
try {
  await offlineWithWeighedBatch(page, ...Array.from({ length: ROASTS }, (_, i) => `PROBE-${i + 1}`))
  await startSimulatedRoaster(page, 'probe-sim')
  const [web] = processesOfHome(home, 'WebKitWebProces')
  let previous = null
  for (let i = 0; i < ROASTS; i++) {
    await roastNextBatch(page, Number(process.env.ROAST_S || 3) * 1000)
    await new Promise((r) => setTimeout(r, Number(process.env.SETTLE_S || 3) * 1000))
    const nodes = await page.evaluate(() => document.getElementsByTagName('*').length)
    const now = smaps(web)
    const total = (k) => Object.values(now).reduce((a, v) => a + v[k], 0) / 1024
    const line = [`roast ${i + 1}: Pss ${total('Pss').toFixed(1)} MB, Rss ${total('Rss').toFixed(1)}, Anon ${total('Anonymous').toFixed(1)}, [heap] ${((now['[heap]']?.Pss ?? 0) / 1024).toFixed(1)}, elements ${nodes}`]
    if (previous) {
      const deltas = Object.entries(now).map(([k, v]) => [k, (v.Pss - (previous[k]?.Pss ?? 0)) / 1024]).filter(([, dv]) => Math.abs(dv) >= 0.3).sort((a, b) => b[1] - a[1])
      line.push(' delta Pss by kind: ' + deltas.map(([k, dv]) => `${k} ${dv.toFixed(1)}`).join(', '))
    } else {
      line.push(' ' + Object.entries(now).sort((a, b) => b[1].Pss - a[1].Pss).slice(0, 8).map(([k, v]) => `${k} ${(v.Pss / 1024).toFixed(1)}`).join(', '))
    }
    console.log(line.join(';'), `load ${readFileSync('/proc/loadavg', 'utf8').split(' ')[0]}`)
    previous = now
  }
} finally {
  await invokeIn(page)('hardware_stop').catch(() => {})
  await win.close()
}
