// A USB-serial roaster behind a pseudo-terminal pair made by socat: the program opens one end as
// its serial port, this side answers each "READ" on the other with a TC4 line "ambient,ET,BT"
// from the script (called with the number of the read).
import { spawn } from 'node:child_process'
import { closeSync, createReadStream, existsSync, mkdtempSync, openSync, realpathSync, rmSync, writeSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'

export async function startScriptedSerialRoaster(script) {
  const dir = mkdtempSync(join(tmpdir(), 'quillmor-pty-'))
  const portLink = join(dir, 'roaster')
  const deviceLink = join(dir, 'device')
  const socat = spawn('socat', [`PTY,raw,echo=0,link=${portLink}`, `PTY,raw,echo=0,link=${deviceLink}`], { stdio: 'ignore' })
  for (let i = 0; i < 100 && !(existsSync(portLink) && existsSync(deviceLink)); i++) await new Promise((r) => setTimeout(r, 50))
  if (!existsSync(deviceLink)) throw new Error('socat made no pseudo-terminal pair')
  const fd = openSync(deviceLink, 'r+')
  const commands = []
  let reads = 0
  let pending = ''
  const stream = createReadStream(null, { fd, autoClose: false })
  stream.on('data', (chunk) => {
    pending += chunk.toString('latin1')
    let end
    while ((end = pending.indexOf('\n')) >= 0) {
      const line = pending.slice(0, end).replace(/\r$/, '')
      pending = pending.slice(end + 1)
      commands.push(line)
      if (line === 'READ') writeSync(fd, script(reads++))
    }
  })
  stream.on('error', () => {})
  return {
    // The program takes the pseudo-terminal's own name, as a serial port chooser would give it.
    portPath: realpathSync(portLink),
    commands,
    async close() {
      stream.destroy()
      socat.kill('SIGTERM')
      await new Promise((r) => socat.once('exit', r))
      try {
        closeSync(fd)
      } catch {
        // already closed with the stream
      }
      rmSync(dir, { recursive: true, force: true })
    },
  }
}
