// A roaster controller on a loopback TCP socket for the benches: one CSV line "bean, exhaust, rate
// of rise, gas %, airflow %" every lineMs, following a real roast's shape so that every figure the
// page shows keeps changing at the read rate. Until charge() it holds a preheated drum (with the
// probe's small noise); after it, the bean probe falls to the turning point and rises towards the
// drop temperature as a roast does over 13 minutes. skip(seconds) moves the roast's clock on, for a
// bench that hands the page the minutes in between in one go.
import { serveLines } from '../../web/tests/support/scriptedLineDevice.js'

const PREHEAT_BT = 200
const PREHEAT_ET = 230

/** [bean °C, exhaust °C, rate of rise °C/min, gas %, airflow %] of the roast t seconds after the charge. */
export function roastLine(t) {
  if (t < 0) return [PREHEAT_BT, PREHEAT_ET, 0, 40, 30]
  const bt = 200 - 110 * Math.exp(-t / 240)
  const ror = (110 / 240) * Math.exp(-t / 240) * 60
  const et = 235 - 25 * Math.exp(-t / 120)
  // The operator steps the gas down and the air up as the roast goes on.
  const gas = Math.max(20, 70 - Math.floor(t / 60) * 4)
  const airflow = Math.min(80, 30 + Math.floor(t / 90) * 5)
  return [bt, et, ror, gas, airflow]
}

export async function startRoastLineDevice({ lineMs = 50 } = {}) {
  let chargedAt = null
  let skipped = 0
  let noise = 1
  const jitter = () => ((noise = (noise * 16807) % 2147483647) / 2147483647 - 0.5) * 0.4
  const line = () => {
    const t = chargedAt === null ? -1 : (Date.now() - chargedAt) / 1000 + skipped
    const [bt, et, ror, gas, airflow] = roastLine(t)
    return `${[bt + jitter(), et + jitter(), ror, gas, airflow].map((v) => v.toFixed(2)).join(',')}\n`
  }
  const lines = await serveLines(line, lineMs)
  return {
    port: lines.port,
    /** The hardware profile that reads this device every readIntervalMs. */
    profile(readIntervalMs) {
      const channel = (column, name, metric) => ({
        channelId: `col${column}`,
        channelName: name,
        metric,
        calibrationOffset: 0,
        calibrationSlope: 1,
        probeType: 'k',
      })
      return {
        id: 'bench-roast-line',
        name: 'Bench roast line device',
        connector: 'tcp_socket',
        tempUnit: 'C',
        readIntervalMs,
        signal: { smoothing: 0, rorWindowSeconds: 15 },
        network: { host: '127.0.0.1', port: this.port, streamDialect: 'csv_line' },
        channels: [
          channel(0, 'Bean', 'bt'),
          channel(1, 'Exhaust', 'et'),
          channel(2, 'Rate of rise', 'ror'),
          channel(3, 'Gas', 'gas'),
          channel(4, 'Airflow', 'airflow'),
        ],
      }
    },
    charge() {
      chargedAt = Date.now()
    },
    skip(seconds) {
      skipped += seconds
    },
    close: lines.close,
  }
}
