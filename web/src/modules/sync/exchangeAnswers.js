// The latest answer the cloud gave each exchange that keeps the page's records in step with it
// (the catalogue pull, today's schedule, the profiles' and the cuppings' pulls), kept apart by
// exchange. Whether the page is in step is judged by each exchange's own latest answer: one that
// worked says nothing of another that failed, so "All synced" never stands beside a screen that
// says it could not load its records. An exchange still waiting for its answer keeps the one
// before. Answers belong to the connection that got them and are forgotten when it changes.
import { computed, shallowReactive, watch } from 'vue'
import { useConnection } from '../connection/index.js'
import { forPage } from '../pageScope.js'

let answers = null

function latestAnswers() {
  answers ??= forPage(() => {
    const latest = shallowReactive(new Map())
    const connection = useConnection()
    watch(
      () => [connection.mode.value, connection.host.value, connection.token.value],
      () => latest.clear(),
    )
    return latest
  })
  return answers
}

/** Keeps the latest answer of an exchange (its name): worked (true) or failed (false). */
export function noteExchangeAnswer(exchange, worked) {
  latestAnswers().set(exchange, worked ? 'worked' : 'failed')
}

/**
 * answered(exchange): whether the exchange's latest answer worked; anyFailed: whether any
 * exchange's latest answer failed.
 */
export function useExchangeAnswers() {
  const latest = latestAnswers()
  return {
    answered: (exchange) => latest.get(exchange) === 'worked',
    anyFailed: computed(() => [...latest.values()].includes('failed')),
  }
}
