// The two named themes of the component framework; the dark one is the default at boot.
//
// Beside the brand colours each theme names a text shade of each of them ("primary-text" ...): the
// brand colours stay as fills, but light ones are too faint to read as words on a light surface,
// so text drawn in a theme colour (links, text and tonal buttons, the selected item) takes its
// text shade instead (see styles/readable.css). Each shade reads at 4.5:1 or better on the theme's
// background and surface, also under a tonal button's tint. "focus" draws the keyboard focus ring
// (3:1 or better against both), "brand-text" the product name.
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
      // White on this coral reads at 3.2:1: a filled error button (Cancel roast, Reset) takes dark text.
      'on-error': '#000000',
      info: '#4f8cff',
      success: '#5fd97e',
      warning: '#ffd166',
      'primary-text': '#0ec1ab',
      'secondary-text': '#5eead4',
      'error-text': '#ff6b79',
      'info-text': '#6f9fff',
      'success-text': '#5fd97e',
      'warning-text': '#ffd166',
      'brand-text': '#bcaaa4',
      focus: '#5eead4',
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
      'primary-text': '#0b6e63',
      'secondary-text': '#0a6f6b',
      'error-text': '#b91c1c',
      'info-text': '#1d4ed8',
      'success-text': '#166534',
      'warning-text': '#9a3412',
      'brand-text': '#6d4c41',
      focus: '#0b6e63',
    },
    // Secondary text on white at the default 0.6 turns a field's faded label below 4.5:1.
    variables: { 'medium-emphasis-opacity': 0.7 },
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
