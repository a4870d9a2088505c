// The state and actions of the Preferences hardware pane: the profile list and the working copy,
// guided setup, save, duplicate, import and export, and the connection actions (auto-detect,
// connect, stop, register discovery, diagnostics). The pane's components only show this.
import { computed, ref, shallowRef, watch } from 'vue'
import { autoProfile, candidateDevices, detectionTarget, templateFor } from './autoDetect.js'
import { channelsWithTested, errorBanner, errorMessage, isConnectedState, statusDot, statusText } from './connectStatus.js'
import { t } from '../../i18n/index.js'
import { useHardware } from './index.js'
import {
  duplicateOf,
  initialSelectedId,
  listWithSaved,
  presetMakers,
  presetModels,
  profileChoices,
  workingCopyOf,
} from './profileCatalogue.js'
import { clampScanCount, orderedScanRows, profileWithDiscoveredMap } from './registerDiscovery.js'
import { serialPortItems } from './serialPorts.js'

export const NO_PROFILE_ERROR =
  'No machine profile is selected. Pick one from the Machine profile dropdown above, then press Connect.'

// A saved preset and a duplicate are named in the user's language.
const COPY_NAMES = Object.freeze({
  own: (name) => t('hardware.ownProfileName', { name }),
  copy: (name) => t('hardware.copyProfileName', { name }),
})

export function useHardwarePane({ hardware = useHardware(), now = Date.now, logger = console } = {}) {
  const presets = ref([])
  const ownProfiles = ref([])
  const selectedId = ref(null)
  const working = ref(null)
  const loading = ref(false)
  const loadError = ref(null)
  const makerFilter = ref('')
  const devices = ref([])
  const importError = ref(null)
  const saving = ref(false)
  const saveError = ref(null)
  // The last save kept the profiles but not their network token (no credential store here).
  const tokenNotKept = ref(false)

  const detecting = ref(false)
  const detectionRan = ref(false)
  // How the last auto-detect ended: null, 'started', 'noAnswer' (nothing answered as a roaster) or
  // 'kept' (a session delivering readings was left running).
  const detectOutcome = ref(null)
  const testing = ref(false)
  const testResult = ref(null)
  const testSamples = shallowRef([])
  const scan = ref({ space: 'holding', start: 0, count: 32, seconds: 8 })
  const scanning = ref(false)
  const scanError = ref(null)
  const scanRows = ref([])
  const scanSpace = ref('holding')
  const exporting = ref(false)
  const savedPath = ref(null)

  const choices = computed(() => profileChoices(ownProfiles.value, presets.value))
  const makers = computed(() => presetMakers(presets.value))
  const models = computed(() => presetModels(presets.value, makerFilter.value))
  const portItems = computed(() => serialPortItems(devices.value, working.value?.serial?.port))
  const candidates = computed(() => candidateDevices(devices.value))

  const state = computed(() => hardware.status.value?.state ?? 'idle')
  const connected = computed(() => isConnectedState(state.value))
  const situation = computed(() => ({
    busy: testing.value || saving.value,
    state: state.value,
    sampleRateHz: Number(hardware.diagnostics.value?.sampleRateHz) || 0,
    hardwareError: hardware.lastError.value !== null,
  }))
  const dot = computed(() => statusDot(situation.value))
  const line = computed(() => statusText(situation.value))
  const banner = computed(() =>
    errorBanner({ testResult: testResult.value, lastError: hardware.lastError.value, status: hardware.status.value }),
  )
  // While a session runs its own readings are shown; the test's snapshot only until they come.
  // Without a session nothing is current: the last readings of one that stopped are not shown, and
  // neither is the snapshot of the test that started it.
  const previewRows = computed(() => {
    const live = hardware.channels.value
    if (connected.value && live.length > 0) return live
    return testSamples.value
  })
  watch(connected, (now, before) => {
    if (before && !now) testSamples.value = []
  })
  // The channels belong to the connection they were read from: another connection type starts
  // with none of them (its own come with its first test), where choosing a profile brings its own.
  watch(
    () => [working.value, working.value?.connector],
    ([profile, connector], [previousProfile, previousConnector]) => {
      if (profile && profile === previousProfile && connector !== previousConnector) profile.channels = []
    },
  )

  function clearTest() {
    testResult.value = null
    testSamples.value = []
  }

  function select(id) {
    selectedId.value = id
    const found = choices.value.find((profile) => profile.id === id)
    if (found) working.value = workingCopyOf(found)
    clearTest()
  }

  async function open() {
    loading.value = true
    loadError.value = null
    try {
      const [presetList, own] = await Promise.all([hardware.presets(), hardware.loadProfiles()])
      presets.value = Array.isArray(presetList) ? presetList : []
      ownProfiles.value = own
    } catch (error) {
      loadError.value = errorMessage(error)
      ownProfiles.value = await hardware.loadProfiles().catch(() => [])
    } finally {
      loading.value = false
    }
    select(initialSelectedId(hardware.activeProfileId(), ownProfiles.value, presets.value))
  }

  // Saves the working copy into the stored list (read afresh, so its order stays as stored).
  async function save() {
    const stored = await hardware.loadProfiles()
    const { list, saved } = listWithSaved(stored, working.value, now(), COPY_NAMES)
    working.value = saved
    ownProfiles.value = list
    selectedId.value = saved.id
    try {
      await hardware.saveProfiles(list)
      tokenNotKept.value = false
    } catch (error) {
      if (error?.name !== 'TokenNotKeptError') throw error
      // The working copy still holds the token, so the session started from it uses it this run.
      tokenNotKept.value = true
      logger.warn('[hardware] the network token is not kept', error)
    }
  }

  async function guardedSave(action) {
    saving.value = true
    saveError.value = null
    try {
      await action()
    } catch (error) {
      saveError.value = errorMessage(error)
      logger.warn('[hardware] saving the profile failed', error)
    } finally {
      saving.value = false
    }
  }

  async function connectAndStart() {
    saving.value = true
    try {
      await save()
      await hardware.setActiveProfileId(working.value.id)
      await hardware.start(working.value)
    } finally {
      saving.value = false
    }
  }

  async function detectDevices() {
    detecting.value = true
    try {
      const found = await hardware.discover()
      devices.value = Array.isArray(found) ? found : []
      detectionRan.value = true
    } catch (error) {
      logger.warn('[hardware] device detection failed', error)
    } finally {
      detecting.value = false
    }
  }

  async function autoDetectAndConnect() {
    detecting.value = true
    detectOutcome.value = null
    try {
      const found = await hardware.discover()
      devices.value = Array.isArray(found) ? found : []
      detectionRan.value = true
      const target = detectionTarget(devices.value)
      if (!target) return
      // A session that is delivering readings is the roaster at work: a guess never replaces it.
      if (connected.value && situation.value.sampleRateHz > 0) {
        detectOutcome.value = 'kept'
        return
      }
      const template = templateFor(presets.value, target)
      if (!template) return
      const profile = workingCopyOf(autoProfile(template, target, now()))
      // A port that merely opens is no roaster: only a device that answers with readings is taken.
      const result = await hardware.test(profile)
      const samples = Array.isArray(result?.samples) ? result.samples : []
      if (!result?.ok || samples.length === 0) {
        detectOutcome.value = 'noAnswer'
        return
      }
      working.value = profile
      selectedId.value = profile.id
      clearTest()
      testSamples.value = samples
      await connectAndStart()
      detectOutcome.value = 'started'
    } catch (error) {
      // This card stays quiet; the status line and banner tell how the session went.
      logger.warn('[hardware] auto-detect failed', error)
    } finally {
      detecting.value = false
    }
  }

  async function connect() {
    clearTest()
    if (!working.value) {
      testResult.value = { ok: false, error: NO_PROFILE_ERROR, errorCode: 'config' }
      return
    }
    testing.value = true
    try {
      const result = await hardware.test(working.value)
      testResult.value = { ok: Boolean(result?.ok), error: result?.error ?? null, errorCode: result?.errorCode ?? null }
      testSamples.value = Array.isArray(result?.samples) ? result.samples : []
      working.value.channels = channelsWithTested(working.value.channels, testSamples.value, working.value.connector)
      if (testResult.value.ok) {
        try {
          await connectAndStart()
        } catch (error) {
          testResult.value = {
            ok: false,
            error: `Device tested OK but starting the live feed failed: ${errorMessage(error)}`,
            errorCode: 'io',
          }
        }
      }
    } catch (error) {
      testResult.value = { ok: false, error: `Could not talk to the device: ${errorMessage(error)}`, errorCode: 'io' }
      logger.error('[hardware] connect/test failed', error)
    } finally {
      testing.value = false
    }
  }

  async function stop() {
    saving.value = true
    testSamples.value = []
    try {
      await hardware.stop()
    } catch (error) {
      testResult.value = { ok: false, error: errorMessage(error), errorCode: 'io' }
    } finally {
      saving.value = false
    }
  }

  const duplicate = () =>
    guardedSave(async () => {
      working.value = duplicateOf(working.value, now(), COPY_NAMES)
      await save()
    })

  async function importText(text) {
    try {
      const profile = await hardware.validateProfile(text)
      importError.value = null
      working.value = workingCopyOf(profile)
      clearTest()
      await guardedSave(save)
    } catch (error) {
      importError.value = errorMessage(error)
    }
  }

  const exportText = () => hardware.exportProfile(working.value)

  async function scanRegisters() {
    scanning.value = true
    scanError.value = null
    const { space, start, count, seconds } = scan.value
    try {
      const rows = await hardware.registerScan(working.value, space, Number(start), clampScanCount(count), Number(seconds))
      scanRows.value = orderedScanRows(rows)
      scanSpace.value = space
    } catch (error) {
      scanError.value = `Discovery failed: ${errorMessage(error)}`
    } finally {
      scanning.value = false
    }
  }

  const hasDiscoveredRoles = computed(() => scanRows.value.some((row) => row.role))

  const saveDiscoveredMap = () =>
    guardedSave(async () => {
      working.value = profileWithDiscoveredMap(working.value, scanRows.value, scanSpace.value)
      await save()
    })

  async function exportDiagnostics() {
    exporting.value = true
    try {
      const path = await hardware.exportDiagnostics()
      savedPath.value = path ? path : null
    } catch (error) {
      savedPath.value = null
      logger.error('[hardware] diagnostics export failed', error)
    } finally {
      exporting.value = false
    }
  }

  return {
    hardware,
    presets,
    ownProfiles,
    choices,
    selectedId,
    working,
    loading,
    loadError,
    makerFilter,
    makers,
    models,
    devices,
    candidates,
    portItems,
    importError,
    saving,
    saveError,
    tokenNotKept,
    detecting,
    detectionRan,
    detectOutcome,
    testing,
    testResult,
    testSamples,
    previewRows,
    scan,
    scanning,
    scanError,
    scanRows,
    hasDiscoveredRoles,
    exporting,
    savedPath,
    state,
    connected,
    dot,
    line,
    banner,
    open,
    select,
    save: () => guardedSave(save),
    duplicate,
    importText,
    exportText,
    detectDevices,
    autoDetectAndConnect,
    connect,
    stop,
    scanRegisters,
    saveDiscoveredMap,
    exportDiagnostics,
  }
}
