// Time from navigation to the connect screen's field in Debian's Chromium against the real core's
// loopback host, beside a reference measured in the same run: the page document's own arrival
// (its response end). Also what went over the wire: transferred against decoded bytes.
// The moment is taken inside the page: a script placed before the page's own watches the document
// for the field, marks when it is laid out visible and again once the frame that first holds it
// has been rendered, and tells the bench through a console message. Waiting from outside (a
// selector polled over the protocol) would add its round trips and its own script's start-up on
// the page's main thread to the figure.
// Usage: node bench/web/first_screen_bench.mjs <quillmor binary> [runs]
import { eachColdStart, median } from './firstScreenPage.mjs'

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
    }
  })
  screen.push(moments.shown)
  laidOut.push(moments.laidOut)
  documentEnd.push(figures.documentEnd)
  wire = figures
})
const s = median(screen)
const d = median(documentEnd)
console.log(`connect screen shown: ${s.toFixed(0)} ms after navigation; page document arrived: ${d.toFixed(0)} ms (median of ${runs})`)
console.log(`ratio connect screen/document arrival: ${(s / d).toFixed(2)}`)
console.log(`connect field laid out visible: ${median(laidOut).toFixed(0)} ms after navigation (median of ${runs}), drawn in the frame shown above`)
console.log(`over the wire: ${wire.transferred} bytes for ${wire.decoded} bytes of page files`)
console.log(`ratio transferred/decoded: ${(wire.transferred / wire.decoded).toFixed(3)}`)
