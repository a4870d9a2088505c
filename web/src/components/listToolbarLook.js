// How the choices in a list's toolbar name themselves: the toolbar provides it, each choice reads it.
export const LIST_TOOLBAR_LOOK = Symbol('listToolbarLook')

/** A toolbar's look: tight toolbars name their fields inside the box (a placeholder, read out as the
 *  field's name) rather than with a floating label. */
export const DEFAULT_LOOK = Object.freeze({ placeholderNames: false })
