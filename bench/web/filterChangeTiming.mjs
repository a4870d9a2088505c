// Times filter changes on a screen, interleaved with the same text typed into a bare input added to
// the page, which is the reference measured in the same run. A change is timed from the input event
// to two frames going on screen: the keystroke's own next frame, and the frame that shows the
// filtered list (the same frame when the list follows at once); see filterChangeFrames.mjs. Each is printed as a median and as a ratio to the bare
// input's next frame. With QUILLMOR_BENCH_TRACE=1 it then traces the same changes and splits their
// main-thread time by phase.
import { changeAndWaitForFrames, expectedCounts } from './filterChangeFrames.mjs'
import { traceFilterChanges } from './filterChangeTrace.mjs'

export async function timeFilterChanges(page, { search, count, needles, rounds, what }) {
  await page.evaluate(() => {
    const bare = document.createElement('input')
    bare.id = 'bench-bare'
    document.body.appendChild(bare)
  })
  const counts = await expectedCounts(page, { search, count, needles })
  const screenInput = []
  const screenList = []
  const bare = []
  for (let i = 0; i < rounds; i++) {
    const n = i % needles.length
    const change = await changeAndWaitForFrames(page, { selector: search, value: needles[n], countSelector: count, expected: counts[n] })
    screenInput.push(change.input)
    screenList.push(change.list)
    bare.push((await changeAndWaitForFrames(page, { selector: '#bench-bare', value: needles[n] })).input)
  }
  const median = (list) => list.slice().sort((a, b) => a - b)[Math.floor(list.length / 2)]
  const b = median(bare)
  const input = median(screenInput)
  const list = median(screenList)
  console.log(`${what}: median ${input.toFixed(2)} ms to the keystroke's next frame, ${list.toFixed(2)} ms to the frame showing the filtered list`)
  console.log(`bare input on the same page: median ${b.toFixed(2)} ms to its next frame`)
  console.log(`ratio keystroke's frame / bare: ${(input / b).toFixed(2)}`)
  console.log(`ratio filtered list's frame / bare: ${(list / b).toFixed(2)}`)
  if (process.env.QUILLMOR_BENCH_TRACE === '1') await traceFilterChanges(page, { search, count, counts, needles, rounds, what })
}
