// A cell's text changes in place: the same text node takes the new text, and the element ends up as
// Vue's own text rendering leaves it (one text node, none for no text).
import { describe, expect, it } from 'vitest'
import { createApp, h, nextTick, ref, withDirectives } from 'vue'
import { setCellText, vCellText } from '../../src/components/cellText.js'

const childTexts = (element) => [...element.childNodes].map((node) => (node.nodeType === 3 ? node.data : `<${node.nodeName}>`))

describe('a cell text set in place', () => {
  it.each([
    { what: 'text to text', before: 'Kenya', value: 'Huila', nodes: ['Huila'], sameNode: true },
    { what: 'the same text', before: 'Kenya', value: 'Kenya', nodes: ['Kenya'], sameNode: true },
    { what: 'text to none', before: 'Kenya', value: '', nodes: [], sameNode: false },
    { what: 'text to null', before: 'Kenya', value: null, nodes: [], sameNode: false },
    { what: 'none to text', before: '', value: 'Huila', nodes: ['Huila'], sameNode: false },
    { what: 'a number', before: '1', value: 12.5, nodes: ['12.5'], sameNode: true },
    { what: 'an element inside to text', before: '<b>x</b>', value: 'Huila', nodes: ['Huila'], sameNode: false },
    { what: 'two text nodes to text', before: ['a', 'b'], value: 'Huila', nodes: ['Huila'], sameNode: false },
  ])('$what', ({ before, value, nodes, sameNode }) => {
    const element = document.createElement('span')
    if (Array.isArray(before)) for (const text of before) element.append(document.createTextNode(text))
    else element.innerHTML = before
    const first = element.firstChild
    setCellText(element, value)
    expect(childTexts(element)).toEqual(nodes)
    if (sameNode) expect(element.firstChild).toBe(first)
    else if (first && element.firstChild) expect(element.firstChild).not.toBe(first)
  })

  it('a row drawn through the directive matches the same row drawn by Vue, and keeps its text nodes', async () => {
    const texts = ref(['Gatomboya', 'Kenya', ''])
    const root = document.createElement('div')
    const app = createApp({
      render: () =>
        h('tr', [
          ...texts.value.map((text) => withDirectives(h('td', { class: 'cell' }), [[vCellText, text]])),
          ...texts.value.map((text) => h('td', { class: 'cell' }, text)),
        ]),
    })
    app.mount(root)
    const cells = () => [...root.querySelectorAll('td')]
    const halves = () => [cells().slice(0, 3).map((cell) => cell.outerHTML), cells().slice(3).map((cell) => cell.outerHTML)]
    let [mine, vues] = halves()
    expect(mine).toEqual(vues)
    const nodes = cells().slice(0, 2).map((cell) => cell.firstChild)
    for (const next of [['Huila', 'Colombia', '—'], ['Huila', 'Colombia', ''], ['', 'Peru', 'x']]) {
      texts.value = next
      await nextTick()
      ;[mine, vues] = halves()
      expect(mine).toEqual(vues)
    }
    // Through the first two changes the first cells kept their nodes; the third emptied the first.
    expect(cells()[1].firstChild).toBe(nodes[1])
    expect(cells()[0].firstChild).toBe(null)
    app.unmount()
  })
})
