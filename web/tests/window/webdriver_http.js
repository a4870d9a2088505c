// A WebDriver's HTTP commands on connections kept open between them. Node's fetch took about 1.5 ms
// of processor time for each command against 0.3 ms here, and a window test sends thousands of
// commands.
import { Agent, request } from 'node:http'

export class WebDriverClient {
  #agent = new Agent({ keepAlive: true })

  constructor(base) {
    this.base = base
  }

  /**
   * Sends one command to `path` below the driver's base and returns its value. An error the driver
   * answers carries its `code`; no answer within `timeoutMs` is an error without one. The default
   * is longer than any script a command runs (those end by themselves within two minutes).
   */
  async send(method, path, body, timeoutMs = 180_000) {
    const { status, text } = await this.#exchange(method, `${this.base}${path}`, body, timeoutMs).catch((error) => {
      throw new Error(`WebDriver ${method} ${path} had no answer: ${error.message}`, { cause: error })
    })
    const answer = JSON.parse(text)
    if (status < 200 || status > 299 || answer.value?.error) {
      const error = new Error(`WebDriver ${method} ${path}: ${answer.value?.error}: ${answer.value?.message}`)
      error.code = answer.value?.error
      throw error
    }
    return answer.value
  }

  // The answer's status and text, or a failure when none came whole within `timeoutMs`.
  #exchange(method, url, body, timeoutMs) {
    const data = body === undefined ? null : Buffer.from(JSON.stringify(body), 'utf8')
    const headers = data ? { 'content-type': 'application/json; charset=utf-8', 'content-length': data.length } : {}
    return new Promise((resolve, reject) => {
      let timer = null
      const fail = (error) => {
        clearTimeout(timer)
        reject(error)
      }
      const sent = request(url, { method, headers, agent: this.#agent }, (response) => {
        const chunks = []
        response.on('data', (chunk) => chunks.push(chunk))
        response.on('error', fail)
        response.on('close', () => {
          clearTimeout(timer)
          if (!response.complete) return reject(new Error('the answer was cut short'))
          resolve({ status: response.statusCode, text: Buffer.concat(chunks).toString('utf8') })
        })
      })
      timer = setTimeout(() => sent.destroy(new Error(`none within ${timeoutMs} ms`)), timeoutMs)
      sent.on('error', fail)
      sent.end(data ?? undefined)
    })
  }

  /** Closes the connections kept open. */
  close() {
    this.#agent.destroy()
  }
}
