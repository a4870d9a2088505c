// The texts of the roast view that run with the roast time (the phase bar's labels, first crack's
// development time, the roasted batch's clock in the schedule list), against the page's real
// session and live intake: each new second changes the text node in place, and redraws neither
// the component around it nor anything else.
import { mount } from '@vue/test-utils'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { createVuetify } from 'vuetify'
import * as components from 'vuetify/components'
import * as directives from 'vuetify/directives'
import { removeFakeBridge } from '../support/fakeBridge.js'
import { sendTickAt, startHardwareIntake } from '../support/hardwareIntake.js'

let session
let bridge
let i18n
let samples
beforeEach(async () => {
  vi.resetModules()
  i18n = (await import('../../src/i18n/index.js')).i18n
  bridge = await startHardwareIntake()
  session = (await import('../../src/modules/roasting/useRoastSession.js')).useRoastSession()
  samples = (await import('../../src/modules/live/liveSamples.js')).liveSampleState().samples
})
afterEach(() => {
  session?.reset()
  removeFakeBridge()
  localStorage.clear()
})

const component = async (file) => (await import(`../../src/components/live/${file}`)).default
// A reading at `elapsedSeconds` of the feed, applied once the page's next frame has come.
const tickAt = (elapsedSeconds, fields) => sendTickAt(bridge, samples, elapsedSeconds, fields)
// The roast charged at 0 s of the feed, with `events` marked at their seconds.
async function roastWith(events) {
  await tickAt(0)
  session.recordEvent('charge')
  for (const [type, at] of events) {
    await tickAt(at)
    session.recordEvent(type)
  }
}

const CASES = [
  {
    what: 'a phase bar label',
    events: [],
    mount: async () => mount(await component('RoastPhaseBar.vue'), { global: { plugins: [i18n] } }),
    text: '[data-testid="phase-drying"] span',
    // The drying phase alone: all of the roast so far.
    seconds: [
      [61, '100% · 1:01'],
      [62, '100% · 1:02'],
      [125.5, '100% · 2:05'],
    ],
  },
  {
    what: 'first crack’s development time',
    events: [
      ['dryEnd', 240],
      ['firstCrackStart', 480],
    ],
    mount: async () => mount(await component('RoastEventTime.vue'), { props: { type: 'firstCrackStart', time: '8:00' } }),
    text: '[data-testid="event-time-firstCrackStart"]',
    seconds: [
      [481, '8:00 +0:01'],
      [482, '8:00 +0:02'],
      [545, '8:00 +1:05'],
    ],
  },
  {
    what: 'the roasted batch’s clock',
    events: [],
    mount: async () =>
      mount(await component('RoastScheduleList.vue'), {
        props: {
          rows: [{ num: 7, status: 'active', green: 'Finca Lerida', batchNumber: 'B-7', weight: '12 kg', date: '2026-12-15', time: '08:00' }],
          boundNum: 7,
          sessionIdle: false,
          elapsed: () => session.elapsedDisplay.value,
        },
        global: { plugins: [createVuetify({ components, directives }), i18n] },
      }),
    text: '[data-testid="roast-schedule-row-7"] .v-list-item__append span',
    seconds: [
      [61, '01:01'],
      [62, '01:02'],
      [125.5, '02:05'],
    ],
  },
]

describe('the roast view’s running texts', () => {
  it.each(CASES)('$what changes in place with the roast time, redrawing nothing around it', async ({ events, mount: mountIt, text, seconds }) => {
    await roastWith(events)
    const redrawn = []
    const wrapper = await mountIt()
    // Counted from the first second shown on.
    const [[firstAt, firstText], ...later] = seconds
    await tickAt(firstAt)
    await vi.waitFor(() => expect(wrapper.find(text).text()).toBe(firstText))
    const element = wrapper.find(text).element
    const node = element.firstChild
    wrapper.vm.$.appContext.mixins.push({
      updated() {
        redrawn.push(this.$options.name ?? this.$options.__name)
      },
    })
    for (const [at, shown] of later) {
      redrawn.length = 0
      await tickAt(at)
      await vi.waitFor(() => expect(node.nodeValue).toBe(shown))
      expect(element.childNodes).toHaveLength(1)
      expect(element.firstChild).toBe(node)
      expect(redrawn.filter((name) => name !== 'LiveText')).toEqual([])
    }
    wrapper.unmount()
  })

  it('a phase bar draws its segments again only when a share or a label comes or goes', async () => {
    await roastWith([])
    const PhaseBar = await component('RoastPhaseBar.vue')
    let draws = 0
    const wrapper = mount(PhaseBar, { global: { plugins: [i18n] } })
    const instance = wrapper.vm.$
    const render = instance.render
    instance.render = function (...args) {
      draws += 1
      return render.apply(this, args)
    }
    const labels = () => wrapper.findAll('.phase-bar__segment span').map((label) => label.text())
    await tickAt(100)
    await vi.waitFor(() => expect(labels()).toEqual(['100% · 1:40']))
    const before = draws
    session.recordEvent('dryEnd')
    await tickAt(200)
    // Half the roast each: both labelled, the bar drawn again once.
    await vi.waitFor(() => expect(labels()).toEqual(['50% · 1:40', '50% · 1:40']))
    expect(draws - before).toBe(1)
    await tickAt(201)
    await vi.waitFor(() => expect(labels()).toEqual(['49.8% · 1:40', '50.2% · 1:41']))
    expect(draws - before).toBe(1)
    wrapper.unmount()
  })
})
