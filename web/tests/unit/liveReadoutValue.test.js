import { mount } from '@vue/test-utils'
import { describe, expect, it } from 'vitest'
import { defineComponent, h, nextTick, ref } from 'vue'
import ReadoutValue from '../../src/components/live/ReadoutValue.vue'

describe('a live readout figure', () => {
  it.each([
    ['a temperature', '205 °C', '000 °C'],
    ['a negative rate of rise', '-12.3°C/m', '-00.0°C/m'],
    ['the roast clock', '09:41', '00:00'],
    ['no reading', '—', '—'],
  ])('%s reads as itself and sizes its box by a copy with every digit a 0', (_, text, shape) => {
    const wrapper = mount(ReadoutValue, { props: { text } })
    // Only the figure is text of the page: the sizing copy is drawn from an attribute, hidden.
    expect(wrapper.text()).toBe(text)
    expect(wrapper.attributes('data-shape')).toBe(shape)
  })

  it('changes the figure’s text in place, and its sizing copy only when a digit or sign comes or goes', async () => {
    const wrapper = mount(ReadoutValue, { props: { text: '98 °C' } })
    const figure = wrapper.find('.readout-value__figure').element
    const node = figure.firstChild
    for (const [text, shape] of [
      ['99 °C', '00 °C'],
      ['100 °C', '000 °C'],
      ['-1 °C', '-0 °C'],
    ]) {
      await wrapper.setProps({ text })
      await nextTick()
      expect(figure.firstChild).toBe(node)
      expect(figure.childNodes).toHaveLength(1)
      expect(node.nodeValue).toBe(text)
      expect(wrapper.attributes('data-shape')).toBe(shape)
    }
  })

  it('given a function that reads its figure, writes a new figure into its text node within the change, drawing no component again but its own box for a new shape', async () => {
    const reading = ref('98 °C')
    let parentDraws = 0
    const read = () => reading.value
    const Parent = defineComponent({
      render() {
        parentDraws += 1
        return h(ReadoutValue, { text: read })
      },
    })
    const redrawn = []
    const wrapper = mount(Parent, {
      global: { mixins: [{ updated() { redrawn.push(this.$options.name ?? this.$options.__name) } }] },
    })
    const node = wrapper.find('.readout-value__figure').element.firstChild
    for (const [text, shape, components] of [
      ['99 °C', '00 °C', []],
      ['100 °C', '000 °C', ['ReadoutValue']],
      ['101 °C', '000 °C', []],
    ]) {
      redrawn.length = 0
      reading.value = text
      // Already there before the page's pending updates run: the frame that applied the tick draws it.
      expect(node.nodeValue).toBe(text)
      await nextTick()
      expect(node.nodeValue).toBe(text)
      expect(wrapper.find('.readout-value').attributes('data-shape')).toBe(shape)
      expect([...redrawn].sort()).toEqual(components)
    }
    expect(parentDraws).toBe(1)
  })

  it('given a function that reads its figure, leaves the page no update to run for a new figure that keeps its shape', async () => {
    const reading = ref('98 °C')
    const wrapper = mount(ReadoutValue, { props: { text: () => reading.value } })
    await nextTick()
    // With nothing queued, the framework hands out the same settled promise; a queued update brings
    // its own flush.
    const settled = nextTick()
    for (const [text, queues] of [
      ['99 °C', false],
      ['97 °C', false],
      ['100 °C', true],
      ['101 °C', false],
    ]) {
      reading.value = text
      expect(nextTick() !== settled).toBe(queues)
      await nextTick()
      expect(wrapper.find('.readout-value__figure').text()).toBe(text)
    }
  })
})
