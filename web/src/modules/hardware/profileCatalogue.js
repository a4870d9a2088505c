// The machine-profile list of the hardware pane: the user's own profiles and the built-in presets,
// the guided maker and model pickers, and how a working copy becomes a stored profile.
import { cloneProfile, normaliseChannel } from './storedProfiles.js'

export const DEFAULT_PROFILE_ID = 'default'
export const PRESET_PREFIX = 'preset:'

/** Own profiles in stored order, then every preset that no own profile shadows. */
export function profileChoices(own, presets) {
  const ownIds = new Set(own.map((profile) => profile.id))
  return [...own, ...presets.filter((preset) => !ownIds.has(preset.id))]
}

export function initialSelectedId(activeId, own, presets) {
  return activeId || own[0]?.id || presets[0]?.id || DEFAULT_PROFILE_ID
}

/** The editable copy of a profile: nothing shared with the list, roles and probes lower-cased. */
export function workingCopyOf(profile) {
  const copy = cloneProfile(profile)
  if (Array.isArray(copy.channels)) copy.channels = copy.channels.map(normaliseChannel)
  return copy
}

const isBuiltIn = (id) => id === DEFAULT_PROFILE_ID || String(id).startsWith(PRESET_PREFIX)

export const userProfileId = (nowMs) => `user:${nowMs}`

/** How a copy of a profile is named; the pane passes the user's language. */
export const PLAIN_COPY_NAMES = Object.freeze({
  own: (name) => `${name} (mine)`,
  copy: (name) => `${name} copy`,
})

/**
 * The stored list after saving `working`: a built-in entry is never overwritten (it is saved as a
 * new "user:" profile named as the user's own, "… (mine)"); an own profile is replaced in place;
 * anything else is appended. Returns the list and the profile as saved.
 */
export function listWithSaved(stored, working, nowMs, names = PLAIN_COPY_NAMES) {
  const saved = cloneProfile(working)
  if (isBuiltIn(saved.id)) {
    saved.id = userProfileId(nowMs)
    saved.name = names.own(saved.name ?? '')
  }
  const at = stored.findIndex((profile) => profile.id === saved.id)
  const list = [...stored]
  if (at >= 0) list[at] = cloneProfile(saved)
  else list.push(cloneProfile(saved))
  return { list, saved }
}

export function duplicateOf(working, nowMs, names = PLAIN_COPY_NAMES) {
  return { ...cloneProfile(working), id: userProfileId(nowMs), name: names.copy(working.name ?? '') }
}

export const MAKER_LABELS = Object.freeze({
  loring: 'Loring',
  probat: 'Probat',
  giesen: 'Giesen',
  diedrich: 'Diedrich',
  stronghold: 'Stronghold',
  toper: 'Toper',
  millcity: 'Mill City',
  sanfranciscan: 'San Franciscan',
  joper: 'Joper',
  brambati: 'Brambati',
  petroncini: 'Petroncini',
  neuhaus: 'Neuhaus Neotec',
  imf: 'IMF',
})

/** The distinct makers of the presets, sorted by key; the generic entry (key "") comes first in the picker. */
export function presetMakers(presets) {
  const keys = [...new Set(presets.map((preset) => preset.manufacturer).filter((key) => key))].sort()
  return keys.map((key) => ({ value: key, title: MAKER_LABELS[key] ?? key }))
}

/** The presets of one maker in catalogue order; the empty key gives the generic ones. */
export function presetModels(presets, makerKey) {
  return presets.filter((preset) => (preset.manufacturer || '') === (makerKey || ''))
}

/**
 * The model the guided picker shows for the working profile: its own id when it is one of the
 * models, else the model it was made from (the same maker and machine, which a saved copy keeps),
 * else none.
 */
export function guidedModelId(models, working) {
  if (!working) return null
  const sameMaker = (preset) => (preset.manufacturer || '') === (working.manufacturer || '')
  const preset =
    models.find((model) => model.id === working.id) ??
    models.find((model) => sameMaker(model) && Boolean(model.machine) && model.machine === working.machine)
  return preset?.id ?? null
}
