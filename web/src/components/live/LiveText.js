// A text that changes many times a second (a live readout). Its whole output is one text node, and
// a new text is written into that node's data as soon as it is known, by a watcher of its own: the
// component is never drawn again for it. Drawn again for each new text, the component was an
// update job of the page's scheduler, a render and a patch per figure, with the scheduler's own
// pass after every frame's ticks; and as an element's only text child the text would be replaced
// by a new node on every change, which the engine must style and attach to the layout afresh.
// The text may come as a function that reads it: a new text then changes this node alone, not the
// component that placed it.
import { defineComponent, getCurrentInstance, onMounted, watch } from 'vue'

const textOf = (text) => (typeof text === 'function' ? text() : text)

export default defineComponent({
  name: 'LiveText',
  props: { text: { type: [String, Function], required: true } },
  setup(props) {
    const instance = getCurrentInstance()
    let node = null
    const show = (text) => {
      if (node !== null && node.data !== text) node.data = text
    }
    // Synchronous: the node takes the text within the change that made it (a tick's, applied in its
    // frame), so the frame that draws the tick draws the new text.
    watch(() => textOf(props.text), show, { flush: 'sync' })
    onMounted(() => {
      node = instance.subTree.el
      show(textOf(props.text))
    })
    // The node is written here alone: what the component draws never changes, so the page's
    // updates never touch it.
    return () => ''
  },
})
