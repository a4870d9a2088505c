// The two named themes of the component framework; the dark one is the default at boot.
export const DARK_THEME = 'quillmorDark'
export const LIGHT_THEME = 'quillmorLight'

export const THEMES = {
  [DARK_THEME]: {
    dark: true,
    colors: {
      background: '#0c0c0c',
      surface: '#161616',
      primary: '#0ec1ab',
      secondary: '#5eead4',
      error: '#ff4d5e',
      info: '#4f8cff',
      success: '#5fd97e',
      warning: '#ffd166',
    },
  },
  [LIGHT_THEME]: {
    dark: false,
    colors: {
      background: '#fafafa',
      surface: '#ffffff',
      primary: '#0ec1ab',
      secondary: '#0e9994',
      error: '#dc2626',
      info: '#2563eb',
      success: '#16a34a',
      warning: '#ea580c',
    },
  },
}

export const THEME_MODES = ['light', 'dark', 'auto']

export function themeNameFor(isDark) {
  return isDark ? DARK_THEME : LIGHT_THEME
}

export function resolveIsDark(mode, systemPrefersDark) {
  if (mode === 'dark') return true
  if (mode === 'light') return false
  return systemPrefersDark
}
