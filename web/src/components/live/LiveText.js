// A text that changes many times a second (a live readout). Drawn as a component whose whole output
// is one text node, it is updated by changing that node's text in place; as an element's only text
// child it would be replaced by a new node on every change, which the engine must style and attach
// to the layout afresh each time.
// The text may come as a function that reads it: a new text then redraws this component alone, not
// the one that placed it.
import { defineComponent } from 'vue'

export default defineComponent({
  name: 'LiveText',
  props: { text: { type: [String, Function], required: true } },
  setup(props) {
    return () => (typeof props.text === 'function' ? props.text() : props.text)
  },
})
