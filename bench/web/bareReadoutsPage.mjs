// The floor under the live view's cost per tick: a bare page on the core's own origin, with the
// bridge the hosts place, that subscribes to the same hardware events as the page and shows the
// tick's three figures (bean, environment, rate of rise) with one decimal, applied in the next
// animation frame as the page applies its ticks. What a tick costs it is what any page pays for
// the message and for a frame that changes a figure; the roast view can only add to it.
import { readFileSync } from 'node:fs'
import { join } from 'node:path'

const HARDWARE_EVENTS = ['roast:tick', 'hardware:samples', 'hardware:status', 'hardware:diagnostics', 'hardware:error']

// The loopback host's composition of the bridge: (core)(window, (transport)(window)).
function loopbackBridge(root) {
  const read = (name) => readFileSync(join(root, 'src/shell/bridge', name), 'utf8')
  return `(\n${read('ipc_bridge.js')}\n)(window, (\n${read('loopback_transport.js')}\n)(window));\n`
}

function pageScript() {
  const figures = { btC: document.getElementById('bt'), etC: document.getElementById('et'), rorCPerMin: document.getElementById('ror') }
  let newest = null
  let frame = null
  const show = () => {
    frame = null
    for (const [key, node] of Object.entries(figures)) {
      const value = newest?.[key]
      node.textContent = typeof value === 'number' ? value.toFixed(1) : '–'
    }
  }
  const handlers = {
    'roast:tick': (message) => {
      newest = message.payload
      if (frame === null) frame = requestAnimationFrame(show)
    },
  }
  window.__benchBareReady = Promise.all(
    window.__benchBareEvents.map((event) => window.__QUILLMOR_IPC__.listen(event, handlers[event] ?? (() => {}))),
  )
}

/** The bare page's document; `root` is the repository, whose bridge sources it inlines. */
export function bareReadoutsPage(root) {
  const readout = (id, label) =>
    `<div class="readout"><div class="label">${label}</div><span class="figure" id="${id}">–</span></div>`
  return `<!doctype html>
<html><head><meta charset="utf-8"><script>${loopbackBridge(root)}</script>
<style>
  body { margin: 0; font-family: sans-serif; }
  .readouts { display: flex; gap: 16px; padding: 16px; }
  .readout { padding: 12px; border: 1px solid #ccc; border-radius: 8px; min-width: 120px; }
  .figure { font-size: 32px; font-variant-numeric: tabular-nums; }
</style></head>
<body><div class="readouts">${readout('bt', 'BT')}${readout('et', 'ET')}${readout('ror', 'RoR')}</div>
<script>window.__benchBareEvents = ${JSON.stringify(HARDWARE_EVENTS)};(${pageScript})()</script>
</body></html>`
}
