// Theme mode (light, dark or auto) for the whole page, kept in the settings store under theme.mode.
import { computed, onBeforeUnmount, onMounted, ref } from 'vue'
import { useTheme as useFrameworkTheme } from 'vuetify'
import { useSettings } from '../settings/index.js'
import { THEME_MODES, resolveIsDark, themeNameFor } from './themes.js'

export * from './themes.js'

const DARK_QUERY = '(prefers-color-scheme: dark)'

function queryList() {
  try {
    return globalThis.matchMedia ? globalThis.matchMedia(DARK_QUERY) : null
  } catch {
    return null
  }
}

// Read when the script loads; a page that cannot ask counts as dark, the product's own look.
const systemPrefersDark = ref(queryList()?.matches ?? true)
const mode = ref('auto')
let modeRead = false
let systemListenerInstalled = false
const mountedAppliers = new Set()

const isDark = computed(() => resolveIsDark(mode.value, systemPrefersDark.value))

function installSystemListener() {
  if (systemListenerInstalled) return
  systemListenerInstalled = true
  const list = queryList()
  if (!list) return
  const onChange = (event) => {
    systemPrefersDark.value = event.matches
    for (const apply of mountedAppliers) apply()
  }
  if (list.addEventListener) list.addEventListener('change', onChange)
  else list.addListener?.(onChange)
}

/**
 * The framework theme the page is about to show: the stored mode (as useTheme will read it) against
 * the system's preference. The framework starts in it, so its colours are worked out and written
 * once, rather than for the dark default and again when the root applies a light mode.
 */
export function expectedThemeName(settings = useSettings()) {
  const stored = modeRead ? mode.value : settings.get('theme.mode')
  const expectedMode = THEME_MODES.includes(stored) ? stored : mode.value
  return themeNameFor(resolveIsDark(expectedMode, systemPrefersDark.value))
}

export function useTheme() {
  const settings = useSettings()
  if (!modeRead) {
    modeRead = true
    const stored = settings.get('theme.mode')
    if (THEME_MODES.includes(stored)) mode.value = stored
  }
  const framework = useFrameworkTheme()
  const apply = () => {
    const name = themeNameFor(isDark.value)
    if (framework.global.name.value === name) return
    if (typeof framework.change === 'function') framework.change(name, false)
    else framework.global.name.value = name
  }

  onMounted(() => {
    installSystemListener()
    mountedAppliers.add(apply)
    apply()
  })
  onBeforeUnmount(() => mountedAppliers.delete(apply))

  function setMode(next) {
    if (!THEME_MODES.includes(next)) return
    mode.value = next
    apply()
    return settings.set('theme.mode', next)
  }

  return { mode: computed(() => mode.value), isDark, setMode }
}
