// The screen of each destination of the rail. A destination without a screen here shows its
// placeholder; each screen area adds its one line when its screen exists.
export const DESTINATION_SCREENS = Object.freeze({})

export function screenForDestination(id) {
  return DESTINATION_SCREENS[id] ?? null
}
