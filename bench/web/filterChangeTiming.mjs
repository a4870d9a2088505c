// Times filter changes on a screen, interleaved with the same text typed into a bare input added to
// the page, which is the reference measured in the same run, in two ways. First by frames: from the
// input event to two frames going on screen, the keystroke's own next frame and the frame that shows
// the filtered list (see filterChangeFrames.mjs), each printed as a median and as a ratio to the bare
// input's next frame; being whole frames, these hide extra work that still fits inside a frame. Then
// as a user feels it: from a real keystroke's own time stamp to the end of the painted frame that
// shows the new count (see filterChangeKeystroke.mjs), printed as min, median and p90 and as the
// ratio of the medians to the bare input's, with the load average around it. With
// QUILLMOR_BENCH_TRACE=1 it then traces the same changes and splits their main-thread time by phase.
import os from 'node:os'
import { changeAndWaitForFrames, expectedCounts } from './filterChangeFrames.mjs'
import { keystrokeToPaintedFrame, spread } from './filterChangeKeystroke.mjs'
import { traceFilterChanges } from './filterChangeTrace.mjs'

export async function timeFilterChanges(page, { search, count, needles, rounds, what }) {
  await page.evaluate(() => {
    const bare = document.createElement('input')
    bare.id = 'bench-bare'
    document.body.appendChild(bare)
  })
  const counts = await expectedCounts(page, { search, count, needles })
  const { screenInput, screenList, bare } = await alternateWithBareInput(changeAndWaitForFrames, page, { search, count, needles, counts, rounds })
  const median = (list) => list.slice().sort((a, b) => a - b)[Math.floor(list.length / 2)]
  const b = median(bare)
  const input = median(screenInput)
  const list = median(screenList)
  console.log(`${what}: median ${input.toFixed(2)} ms to the keystroke's next frame, ${list.toFixed(2)} ms to the frame showing the filtered list`)
  console.log(`bare input on the same page: median ${b.toFixed(2)} ms to its next frame`)
  console.log(`ratio keystroke's frame / bare: ${(input / b).toFixed(2)}`)
  console.log(`ratio filtered list's frame / bare: ${(list / b).toFixed(2)}`)
  await timeKeystrokes(page, { search, count, needles, counts, rounds, what })
  if (process.env.QUILLMOR_BENCH_TRACE === '1') await traceFilterChanges(page, { search, count, counts, needles, rounds, what })
}

// Each round changes the screen's search, then the bare input to the same text, measured the same
// way, so that both see the same machine at the same moment.
async function alternateWithBareInput(measure, page, { search, count, needles, counts, rounds }) {
  const screenInput = []
  const screenList = []
  const bare = []
  for (let i = 0; i < rounds; i++) {
    const n = i % needles.length
    const change = await measure(page, { selector: search, value: needles[n], countSelector: count, expected: counts[n] })
    screenInput.push(change.input)
    screenList.push(change.list)
    bare.push((await measure(page, { selector: '#bench-bare', value: needles[n] })).input)
  }
  return { screenInput, screenList, bare }
}

async function timeKeystrokes(page, { search, count, needles, counts, rounds, what }) {
  await page.context().grantPermissions(['clipboard-read', 'clipboard-write'])
  const load = () => os.loadavg().map((l) => l.toFixed(2)).join(' ')
  const loadBefore = load()
  const { screenInput, screenList, bare } = await alternateWithBareInput(keystrokeToPaintedFrame, page, { search, count, needles, counts, rounds })
  const line = (list) => {
    const { min, median, p90 } = spread(list)
    return `min ${min.toFixed(2)} ms, median ${median.toFixed(2)} ms, p90 ${p90.toFixed(2)} ms`
  }
  console.log(`${what}, from the keystroke's time stamp to the painted frame (${rounds} keystrokes; load average ${loadBefore} before, ${load()} after):`)
  console.log(`  frame showing the filtered list: ${line(screenList)}`)
  console.log(`  frame showing the field's text: ${line(screenInput)}`)
  console.log(`  bare input, frame showing its text: ${line(bare)}`)
  console.log(`ratio keystroke to the filtered list's painted frame / bare: ${(spread(screenList).median / spread(bare).median).toFixed(2)}`)
  console.log(`ratio keystroke to the field's painted frame / bare: ${(spread(screenInput).median / spread(bare).median).toFixed(2)}`)
}
