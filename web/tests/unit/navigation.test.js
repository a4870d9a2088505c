import { afterEach, describe, expect, it, vi } from 'vitest'

async function freshNavigation(stored) {
  vi.resetModules()
  localStorage.clear()
  if (stored !== undefined) localStorage.setItem('didadir.nav.destination', stored)
  return import('../../src/modules/navigation.js')
}

afterEach(() => localStorage.clear())

describe('useNavigation', () => {
  it.each([
    [undefined, 'live'],
    ['settings', 'live'],
    [' roasts', 'live'],
    ['cuppings', 'cuppings'],
  ])('a stored destination %j starts the page on %j', async (stored, expected) => {
    const { useNavigation } = await freshNavigation(stored)
    expect(useNavigation().active.value).toBe(expected)
  })

  it('navigate sets the destination at once, stores it, and refuses ids outside the eight', async () => {
    const { useNavigation } = await freshNavigation()
    const { active, navigate } = useNavigation()
    const stored = navigate('green-beans')
    expect(active.value).toBe('green-beans')
    await stored
    expect(localStorage.getItem('didadir.nav.destination')).toBe('green-beans')
    await navigate('settings')
    expect(active.value).toBe('green-beans')
    expect(localStorage.getItem('didadir.nav.destination')).toBe('green-beans')
  })

  it('reads the stored value only once per page', async () => {
    const { useNavigation } = await freshNavigation('roasts')
    expect(useNavigation().active.value).toBe('roasts')
    localStorage.setItem('didadir.nav.destination', 'inventory')
    expect(useNavigation().active.value).toBe('roasts')
  })

  it('lists the eight destinations in rail order', async () => {
    const { DESTINATIONS, isDestination } = await freshNavigation()
    expect(DESTINATIONS.map((d) => d.id)).toEqual([
      'live', 'schedule', 'roasts', 'inventory', 'green-beans', 'profiles', 'cuppings', 'buy-green',
    ])
    expect(isDestination('buy-green')).toBe(true)
    expect(isDestination('toString')).toBe(false)
  })
})
