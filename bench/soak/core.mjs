// The real program as the loopback host, and a command socket to it as the page's own bridge
// speaks: {id, cmd, args} out, {id, ok|err} and {event, payload} (alone or in arrays) back.
import { spawn } from 'node:child_process'
import { mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'

export async function startCore(binary, WebSocket) {
  const home = mkdtempSync(join(tmpdir(), 'quillmor-soak-'))
  const child = spawn(binary, ['--headless', '--port', '0'], {
    env: { ...process.env, HOME: home, XDG_DATA_HOME: join(home, 'data'), NO_COLOR: '1' },
    stdio: ['ignore', 'pipe', 'pipe'],
  })
  const exited = new Promise((resolve) => child.once('exit', resolve))
  child.stderr.resume()
  let seen = ''
  const url = await new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`no address within 45 s: ${seen}`)), 45000)
    child.stdout.on('data', (chunk) => {
      seen += chunk
      const match = /listening on (http:\/\/127\.0\.0\.1:\d+\/\?token=[0-9a-f]+)/.exec(seen)
      if (match) {
        clearTimeout(timer)
        resolve(new URL(match[1]))
      }
    })
    child.once('exit', (code) => reject(new Error(`program ended with ${code}: ${seen}`)))
  })
  const socket = new WebSocket(`ws://${url.host}/ipc?token=${url.searchParams.get('token')}`)
  await new Promise((resolve, reject) => {
    socket.once('open', resolve)
    socket.once('error', reject)
  })
  let nextId = 1
  const pending = new Map()
  const listeners = new Set()
  const receive = (message) => {
    if (Array.isArray(message)) return message.forEach(receive)
    if (typeof message?.event === 'string') {
      const at = performance.now()
      for (const listener of listeners) listener(message.event, message.payload, at)
      return
    }
    const call = pending.get(message?.id)
    if (!call) return
    pending.delete(message.id)
    if ('err' in message) call.reject(new Error(`${call.cmd}: ${JSON.stringify(message.err)}`))
    else call.resolve(message.ok ?? null)
  }
  socket.on('message', (data) => receive(JSON.parse(String(data))))

  return {
    pid: child.pid,
    invoke(cmd, args = {}) {
      return new Promise((resolve, reject) => {
        const id = nextId++
        pending.set(id, { resolve, reject, cmd })
        socket.send(JSON.stringify({ id, cmd, args }))
      })
    },
    /** listener(event, payload, performance.now() at arrival); returns the function that ends it. */
    listen(listener) {
      listeners.add(listener)
      return () => listeners.delete(listener)
    },
    /** Threads, open descriptors and resident memory (kB) of the program now. */
    resources() {
      const status = readFileSync(`/proc/${child.pid}/status`, 'utf8')
      return {
        threads: readdirSync(`/proc/${child.pid}/task`).length,
        fds: readdirSync(`/proc/${child.pid}/fd`).length,
        rssKb: Number(/VmRSS:\s+(\d+)/.exec(status)[1]),
      }
    },
    threadNames() {
      // A thread may end between the listing and the read of its name.
      const nameOf = (task) => {
        try {
          return readFileSync(`/proc/${child.pid}/task/${task}/comm`, 'utf8').trim()
        } catch {
          return ''
        }
      }
      return readdirSync(`/proc/${child.pid}/task`).map(nameOf)
    },
    async stop() {
      socket.close()
      child.kill('SIGTERM')
      await exited
      rmSync(home, { recursive: true, force: true })
    },
  }
}
