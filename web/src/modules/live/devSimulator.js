// A feed for development: a made-up roast written into the live buffer like a machine would,
// one sample per simulated second, at an adjustable speed. Started from the developer toolbar.
import { computed, readonly, ref } from 'vue'
import { pushLiveSample, setLiveConnection, startLiveFeed } from './liveSamples.js'
import { simulatedRoastSample } from './simulatedRoastSample.js'

export const SIMULATOR_HOST = 'dev-simulator'
const TIMER_MS = 250

const state = ref('stopped')
const elapsedSeconds = ref(0)
const speedMultiplier = ref(1)
let anchorMs = 0
let timer = null

// Simulated seconds s at speed v and wall time t: s = (t − anchor)/1000 × v.
function anchorFor(seconds, speed, now) {
  return now - (seconds / speed) * 1000
}

function onTimer() {
  if (state.value !== 'running') return
  const now = Date.now()
  const target = Math.floor(((now - anchorMs) / 1000) * speedMultiplier.value)
  while (elapsedSeconds.value < target) {
    elapsedSeconds.value += 1
    pushLiveSample(simulatedRoastSample(elapsedSeconds.value, { now }))
  }
}

function start() {
  if (state.value === 'running') return
  if (state.value === 'stopped') {
    startLiveFeed()
    elapsedSeconds.value = 0
  }
  anchorMs = anchorFor(elapsedSeconds.value, speedMultiplier.value, Date.now())
  state.value = 'running'
  setLiveConnection('connected', SIMULATOR_HOST, null)
  timer ??= setInterval(onTimer, TIMER_MS)
}

function pause() {
  if (state.value === 'running') state.value = 'paused'
}

function stop() {
  state.value = 'stopped'
  elapsedSeconds.value = 0
  if (timer !== null) clearInterval(timer)
  timer = null
  setLiveConnection('disconnected', null, 'Simulator stopped')
}

function setSpeed(multiplier) {
  const speed = Number(multiplier)
  if (!(speed > 0)) return
  speedMultiplier.value = speed
  anchorMs = anchorFor(elapsedSeconds.value, speed, Date.now())
}

const isRunning = computed(() => state.value === 'running')
const isPaused = computed(() => state.value === 'paused')
const isStopped = computed(() => state.value === 'stopped')

export function useDevSimulator() {
  return {
    state: readonly(state),
    elapsedSeconds: readonly(elapsedSeconds),
    speedMultiplier: readonly(speedMultiplier),
    isRunning,
    isPaused,
    isStopped,
    start,
    pause,
    stop,
    setSpeed,
  }
}
