// A networked roaster controller on a loopback TCP socket that writes one CSV line
// "bean,exhaust,rate of rise" every 100 ms. Until play() it holds a preheated drum; play() runs a
// compressed roast: the charge (a sharp fall of the bean probe), the turning point, the rise
// through dry end, the rate of rise sagging at first crack, and the drop.
import net from 'node:net'

const LINE_MS = 100

/**
 * The roast after play(), at t seconds: [bean °C, exhaust °C, rate of rise °C/min]. First crack
 * comes more than 30 s after the turning point, so the crack's rate-of-rise window sees only the
 * roast's own rise.
 */
export function roastCurve(t) {
  if (t < 0) return [200, 230, 0]
  if (t < 0.8) return [200 - 100 * t, 228, -600] // charge: 10 °C per line
  if (t < 3) return [120 - 11 * (t - 0.8), 215, -300] // towards the turning point near 96 °C
  if (t < 15) return [96 + 4.5 * (t - 3), 220, 270] // drying, through 150 °C at t = 15
  if (t < 34) return [150 + 2.5 * (t - 15), 235, 150] // maillard, 197.5 °C at t = 34
  if (t < 40) return [197.5 + 1 * (t - 34), 240, 60] // first crack: the rise slows
  if (t < 42) return [203.5 - 60 * (t - 40), 200, -900] // drop: the beans leave the drum
  return [83.5, 150, 0]
}

/**
 * A loopback TCP server that writes line() to every connected socket every lineMs: the transport
 * of a line device, shared with the benches. Answers { port, close }.
 */
export async function serveLines(line, lineMs) {
  const sockets = new Set()
  const timer = setInterval(() => {
    const text = line()
    for (const socket of sockets) socket.write(text)
  }, lineMs)
  const server = net.createServer((socket) => {
    sockets.add(socket)
    socket.on('close', () => sockets.delete(socket))
    socket.on('error', () => sockets.delete(socket))
  })
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve))
  return {
    port: server.address().port,
    async close() {
      clearInterval(timer)
      for (const socket of sockets) socket.destroy()
      await new Promise((resolve) => server.close(resolve))
    },
  }
}

export async function startScriptedLineDevice() {
  let startedAt = null
  const line = () => {
    const t = startedAt === null ? -1 : (Date.now() - startedAt) / 1000
    return `${roastCurve(t).map((v) => v.toFixed(1)).join(',')}\n`
  }
  const lines = await serveLines(line, LINE_MS)
  return {
    port: lines.port,
    play() {
      startedAt = Date.now()
    },
    close: lines.close,
  }
}
