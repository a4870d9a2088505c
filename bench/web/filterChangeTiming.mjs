// Times filter changes on a screen: each from the input event to the next painted frame (two
// animation frames), interleaved with the same change on a bare text input added to the page, which
// is the reference measured in the same run. Prints both medians and their ratio; with
// QUILLMOR_BENCH_TRACE=1 it then traces the same changes and splits their main-thread time by phase.
import { traceFilterChanges } from './filterChangeTrace.mjs'

export async function timeFilterChanges(page, { search, needles, rounds, what }) {
  await page.evaluate(() => {
    const bare = document.createElement('input')
    bare.id = 'bench-bare'
    document.body.appendChild(bare)
  })
  const timed = (selector, text) =>
    page.evaluate(
      ([sel, value]) =>
        new Promise((resolve) => {
          const input = document.querySelector(sel)
          const start = performance.now()
          input.value = value
          input.dispatchEvent(new Event('input', { bubbles: true }))
          requestAnimationFrame(() => requestAnimationFrame(() => resolve(performance.now() - start)))
        }),
      [selector, text],
    )
  const screen = []
  const bare = []
  for (let i = 0; i < rounds; i++) {
    screen.push(await timed(search, needles[i % needles.length]))
    bare.push(await timed('#bench-bare', needles[i % needles.length]))
  }
  const median = (list) => list.slice().sort((a, b) => a - b)[Math.floor(list.length / 2)]
  const s = median(screen)
  const b = median(bare)
  console.log(`${what}: median ${s.toFixed(2)} ms to the next frame (goal under 16 ms plus the frame wait)`)
  console.log(`bare input on the same page: median ${b.toFixed(2)} ms`)
  console.log(`ratio screen / bare: ${(s / b).toFixed(2)}`)
  if (process.env.QUILLMOR_BENCH_TRACE === '1') await traceFilterChanges(page, { search, needles, rounds, what })
}
