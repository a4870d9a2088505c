// Time from navigation to the connect screen's field, usable, in Debian's Chromium against the real
// core's loopback host, each start a cold one (a new browser with a profile of its own, see
// eachColdStart), beside a reference measured in the same run: the page document's own arrival
// (its response end). Also what went over the wire: transferred against decoded bytes, and the
// files the first screen took by kind.
// The moment is taken inside the page: a script placed before the page's own watches the document
// for the field, marks when it is laid out visible and again once the frame that first holds it
// has been rendered, and tells the bench through a console message. Waiting from outside (a
// selector polled over the protocol) would add its round trips and its own script's start-up on
// the page's main thread to the figure.
// Usage: node bench/web/first_screen_bench.mjs <quillmor binary> [runs]
import { loadavg } from 'node:os'
import { LOCALE, eachColdStart, median } from './firstScreenPage.mjs'

const binary = process.argv[2]
const runs = Number(process.argv[3] ?? 5)
if (!binary) throw new Error('usage: first_screen_bench.mjs <quillmor binary> [runs]')

const screen = []
const laidOut = []
const documentEnd = []
let wire = null
await eachColdStart(binary, runs, async ({ page, open }) => {
  const moments = await open()
  const figures = await page.evaluate(() => {
    const navigation = performance.getEntriesByType('navigation')[0]
    const resources = performance.getEntriesByType('resource')
    return {
      documentEnd: navigation.responseEnd,
      transferred: resources.reduce((sum, r) => sum + r.transferSize, navigation.transferSize),
      decoded: resources.reduce((sum, r) => sum + r.decodedBodySize, navigation.decodedBodySize),
      files: resources.map((r) => ({ name: new URL(r.name).pathname, decoded: r.decodedBodySize })),
    }
  })
  screen.push(moments.shown)
  laidOut.push(moments.laidOut)
  documentEnd.push(figures.documentEnd)
  wire = figures
  const load = loadavg().map((value) => value.toFixed(2)).join(' ')
  console.log(`start ${screen.length}: connect screen shown ${moments.shown.toFixed(0)} ms, laid out ${moments.laidOut.toFixed(0)} ms (load average ${load})`)
})
const s = median(screen)
const d = median(documentEnd)
console.log(`page language: ${LOCALE}`)
console.log(`connect screen shown: ${s.toFixed(0)} ms after navigation; page document arrived: ${d.toFixed(0)} ms (median of ${runs}; fastest ${Math.min(...screen).toFixed(0)} ms)`)
console.log(`ratio connect screen/document arrival: ${(s / d).toFixed(2)}`)
console.log(`connect field laid out visible: ${median(laidOut).toFixed(0)} ms after navigation (median of ${runs}), drawn in the frame shown above`)
console.log(`over the wire: ${wire.transferred} bytes for ${wire.decoded} bytes of page files`)
console.log(`ratio transferred/decoded: ${(wire.transferred / wire.decoded).toFixed(3)}`)
const kindOf = (name) => /\.js$/.test(name) ? 'script' : /\.css$/.test(name) ? 'styles' : /\.(woff2?|ttf)$/.test(name) ? 'fonts' : 'other'
const kinds = new Map()
for (const file of wire.files) {
  const kind = kinds.get(kindOf(file.name)) ?? { count: 0, bytes: 0 }
  kinds.set(kindOf(file.name), { count: kind.count + 1, bytes: kind.bytes + file.decoded })
}
console.log(`files taken by the first screen: ${wire.files.length}, ${[...kinds].map(([kind, { count, bytes }]) => `${kind} ${count} (${bytes} bytes)`).join(', ')}`)
const catalogues = wire.files.filter((file) => /\/messages-/.test(file.name)).map((file) => file.name.replace(/^.*\/messages-(.*)-[^-]+\.js$/, '$1'))
console.log(`catalogues fetched beside the script's own (en-GB): ${catalogues.join(', ') || 'none'}`)
