// The devices of the connector soak, each a real peer on this machine: a broker, Modbus TCP and
// RTU units, serial boards on socat pty pairs, and TCP, UDP, HTTP and WebSocket controllers. Every
// peer serves a Feed; push() moves the feed on (and sends it, for the devices that stream), stop()
// and start() take the peer away and bring it back at the same address, bad() sends one wrong
// message of the kind that peer could really send.
import { spawn } from 'node:child_process'
import dgram from 'node:dgram'
import { existsSync, mkdtempSync, openSync, rmSync, writeFileSync, constants as fsc } from 'node:fs'
import http from 'node:http'
import net from 'node:net'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import tty from 'node:tty'
import { Feed } from './feed.mjs'

const dir = mkdtempSync(join(tmpdir(), 'quillmor-soak-peers-'))
export const removePeerFiles = () => rmSync(dir, { recursive: true, force: true })

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms))
async function until(check, what, ms = 10000) {
  const deadline = Date.now() + ms
  while (!check()) {
    if (Date.now() > deadline) throw new Error(`${what} within ${ms} ms`)
    await sleep(20)
  }
}

async function waitListening(port, what) {
  const deadline = Date.now() + 10000
  for (;;) {
    const open = await new Promise((resolve) => {
      const socket = net.connect(port, '127.0.0.1')
      socket.once('connect', () => (socket.destroy(), resolve(true)))
      socket.once('error', () => resolve(false))
    })
    if (open) return
    if (Date.now() > deadline) throw new Error(`${what} not listening on ${port}`)
    await sleep(50)
  }
}

export async function freePort(type = 'tcp') {
  if (type === 'udp') {
    const socket = dgram.createSocket('udp4')
    await new Promise((resolve) => socket.bind(0, '127.0.0.1', resolve))
    const { port } = socket.address()
    socket.close()
    return port
  }
  const server = net.createServer()
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve))
  const { port } = server.address()
  await new Promise((resolve) => server.close(resolve))
  return port
}

const channel = (channelId, metric) => ({ channelId, channelName: channelId, metric, calibrationOffset: 0, calibrationSlope: 1, probeType: 'k' })
const jsonMap = [
  { channelId: 'bt', channelName: 'bt', path: 'data.bt' },
  { channelId: 'et', channelName: 'et', path: 'data.et' },
]
const jsonText = (feed) => JSON.stringify({ data: { bt: feed.bt, et: feed.et } })

function baseProfile(name, connector, channels) {
  return { id: `user:soak-${name}`, name: `Soak ${name}`, connector, readIntervalMs: 100, timeoutMs: 500, channels }
}

// A TCP server at a fixed port that can be closed with its connections and opened again.
function tcpServer(port, onConnection) {
  let server = null
  const sockets = new Set()
  return {
    sockets,
    async open() {
      server = net.createServer((socket) => {
        sockets.add(socket)
        socket.on('close', () => sockets.delete(socket))
        socket.on('error', () => {})
        onConnection(socket)
      })
      await new Promise((resolve, reject) => {
        server.once('error', reject)
        server.listen(port, '127.0.0.1', resolve)
      })
    },
    async close() {
      for (const socket of sockets) socket.destroy()
      await new Promise((resolve) => server.close(resolve))
      server = null
    },
  }
}

// Two linked pseudo-terminals: the program opens `programPath`, the device the other end.
function ptyPair(name) {
  const devicePath = join(dir, `${name}-device`)
  const programPath = join(dir, `${name}-program`)
  let socat = null
  let device = null
  return {
    programPath,
    async open(onData) {
      socat = spawn('socat', [`pty,raw,echo=0,link=${devicePath}`, `pty,raw,echo=0,link=${programPath}`], { stdio: 'ignore' })
      await until(() => existsSync(devicePath) && existsSync(programPath), `socat's ptys for ${name}`)
      const fd = openSync(devicePath, fsc.O_RDWR | fsc.O_NOCTTY)
      const input = new tty.ReadStream(fd)
      const output = new tty.WriteStream(fd)
      input.on('error', () => {})
      output.on('error', () => {})
      input.on('data', onData)
      device = { input, output }
    },
    write(bytes) {
      device?.output.write(bytes)
    },
    async close() {
      const gone = new Promise((resolve) => socat.once('exit', resolve))
      socat.kill('SIGTERM')
      await gone
      device?.input.destroy()
      device?.output.destroy()
      device = null
      rmSync(devicePath, { force: true })
      rmSync(programPath, { force: true })
    },
  }
}

// Splits what arrives into lines and hands each to `onLine`.
function lineReader(onLine) {
  let pending = ''
  return (chunk) => {
    pending += chunk.toString('latin1')
    for (let end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n')) {
      onLine(pending.slice(0, end).replace(/\r$/, ''))
      pending = pending.slice(end + 1)
    }
  }
}

function crc16(bytes) {
  let crc = 0xffff
  for (const byte of bytes) {
    crc ^= byte
    for (let bit = 0; bit < 8; bit++) crc = crc & 1 ? (crc >>> 1) ^ 0xa001 : crc >>> 1
  }
  return crc
}

// The unit's registers: holding 0 holds the bean temperature in tenths, input 2 and 3 the
// environment temperature as a big-endian float32, high word first.
function registersOf(feed, space, address, count) {
  const words = new Map()
  if (space === 'holding') words.set(0, feed.bt * 10)
  else {
    const float = Buffer.alloc(4)
    float.writeFloatBE(feed.et)
    words.set(2, float.readUInt16BE(0))
    words.set(3, float.readUInt16BE(2))
  }
  const data = Buffer.alloc(count * 2)
  for (let i = 0; i < count; i++) data.writeUInt16BE(words.get(address + i) ?? 0, i * 2)
  return data
}

// The PDU answering a read of holding (3) or input (4) registers, or an exception.
function modbusAnswer(feed, pdu, exception) {
  const fc = pdu[0]
  if (exception) return Buffer.from([fc | 0x80, exception])
  if (fc !== 3 && fc !== 4) return Buffer.from([fc | 0x80, 1])
  const data = registersOf(feed, fc === 3 ? 'holding' : 'input', pdu.readUInt16BE(1), pdu.readUInt16BE(3))
  return Buffer.concat([Buffer.from([fc, data.length]), data])
}

const modbusMap = {
  slaveId: 1,
  byteOrder: 'big_endian',
  wordOrder: 'high_first',
  registers: [
    { channelId: 'bt', channelName: 'bt', space: 'holding', address: 0, regType: 'uint16', scale: 0.1, offset: 0 },
    { channelId: 'et', channelName: 'et', space: 'input', address: 2, regType: 'float32', scale: 1, offset: 0 },
  ],
}

async function mqttPeer(et) {
  const feed = new Feed(et)
  const port = await freePort()
  const config = join(dir, 'mosquitto.conf')
  writeFileSync(config, `listener ${port} 127.0.0.1\nallow_anonymous true\n`)
  let broker = null
  let client = null
  let wanted = false
  const remaining = (length) => {
    const bytes = []
    do {
      let byte = length % 128
      length = Math.floor(length / 128)
      if (length > 0) byte |= 128
      bytes.push(byte)
    } while (length > 0)
    return Buffer.from(bytes)
  }
  const text = (value) => {
    const bytes = Buffer.from(value)
    const length = Buffer.alloc(2)
    length.writeUInt16BE(bytes.length)
    return Buffer.concat([length, bytes])
  }
  const packet = (type, body) => Buffer.concat([Buffer.from([type]), remaining(body.length), body])
  // A publisher that logs in again whenever its broker link goes, as a device's client does.
  const connect = () => {
    if (!wanted) return
    const socket = net.connect(port, '127.0.0.1')
    socket.on('error', () => {})
    socket.on('connect', () => {
      socket.write(packet(0x10, Buffer.concat([text('MQTT'), Buffer.from([4, 2, 0, 60]), text('soak-device')])))
    })
    socket.once('data', (data) => {
      if (data[0] === 0x20 && data[3] === 0) client = socket
    })
    socket.on('close', () => {
      if (client === socket) client = null
      setTimeout(connect, 200)
    })
  }
  const publish = (payload) => client?.write(packet(0x30, Buffer.concat([text('roaster/soak'), Buffer.from(payload)])))
  return {
    name: 'mqtt',
    feed,
    profile: { ...baseProfile('mqtt', 'mqtt', [channel('bt', 'bt'), channel('et', 'et')]), network: { host: '127.0.0.1', port, topic: 'roaster/soak', jsonMap } },
    async start() {
      broker = spawn('/usr/sbin/mosquitto', ['-c', config], { stdio: 'ignore' })
      await waitListening(port, 'mosquitto')
      wanted = true
      connect()
      await until(() => client !== null, 'the MQTT publisher logged in')
    },
    async stop() {
      wanted = false
      const gone = new Promise((resolve) => broker.once('exit', resolve))
      broker.kill('SIGTERM')
      await gone
      client?.destroy()
      client = null
    },
    push() {
      feed.advance()
      publish(jsonText(feed))
    },
    bad() {
      publish('{"data": {"bt": 2')
    },
  }
}

async function modbusTcpPeer(et) {
  const feed = new Feed(et)
  const port = await freePort()
  let exceptionsLeft = 0
  const server = tcpServer(port, (socket) => {
    let pending = Buffer.alloc(0)
    socket.on('data', (chunk) => {
      pending = Buffer.concat([pending, chunk])
      while (pending.length >= 7) {
        const length = pending.readUInt16BE(4)
        if (pending.length < 6 + length) break
        const frame = pending.subarray(0, 6 + length)
        pending = pending.subarray(6 + length)
        const exception = exceptionsLeft > 0 ? (exceptionsLeft--, 11) : 0
        const pdu = modbusAnswer(feed, frame.subarray(7), exception)
        const header = Buffer.alloc(7)
        frame.copy(header, 0, 0, 4)
        header.writeUInt16BE(pdu.length + 1, 4)
        header[6] = frame[6]
        socket.write(Buffer.concat([header, pdu]))
      }
    })
  })
  return {
    name: 'modbus_tcp',
    feed,
    profile: { ...baseProfile('modbus_tcp', 'modbus_tcp', [channel('bt', 'bt'), channel('et', 'et')]), modbus: { ...modbusMap, tcpHost: '127.0.0.1', tcpPort: port } },
    start: () => server.open(),
    stop: () => server.close(),
    push: () => feed.advance(),
    // A gateway answers "the device behind me did not answer" while its device restarts.
    bad() {
      exceptionsLeft = 1
    },
  }
}

async function modbusRtuPeer(et) {
  const feed = new Feed(et)
  const line = ptyPair('rtu')
  let pending = Buffer.alloc(0)
  const onData = (chunk) => {
    pending = Buffer.concat([pending, chunk])
    while (pending.length >= 8) {
      const frame = pending.subarray(0, 8)
      if (crc16(frame.subarray(0, 6)) !== frame.readUInt16LE(6)) {
        pending = pending.subarray(1)
        continue
      }
      pending = pending.subarray(8)
      const body = Buffer.concat([frame.subarray(0, 1), modbusAnswer(feed, frame.subarray(1, 6), 0)])
      const crc = Buffer.alloc(2)
      crc.writeUInt16LE(crc16(body))
      line.write(Buffer.concat([body, crc]))
    }
  }
  return {
    name: 'modbus_rtu',
    feed,
    profile: { ...baseProfile('modbus_rtu', 'modbus_rtu', [channel('bt', 'bt'), channel('et', 'et')]), serial: { port: line.programPath, baudRate: 115200 }, modbus: modbusMap },
    start: () => line.open(onData),
    async stop() {
      await line.close()
      pending = Buffer.alloc(0)
    },
    push: () => feed.advance(),
    // Noise on the wire: a burst of bytes that are no frame.
    bad() {
      line.write(Buffer.from(Array.from({ length: 300 }, (_, i) => (i * 73 + 41) & 0xff)))
    },
  }
}

async function tc4Peer(et) {
  const feed = new Feed(et)
  const line = ptyPair('tc4')
  let garbled = 0
  const onData = lineReader((text) => {
    if (text !== 'READ') return
    if (garbled > 0) {
      garbled -= 1
      line.write('24.5,#\u00ff\u00fe*,%%\r\n')
      return
    }
    line.write(`24.5,${feed.bt},${feed.et},0,0\r\n`)
  })
  return {
    name: 'tc4',
    feed,
    profile: { ...baseProfile('tc4', 'usb_serial', [channel('ch1', 'bt'), channel('ch2', 'et')]), serial: { port: line.programPath, baudRate: 115200, dialect: 'tc4_ascii' } },
    start: () => line.open(onData),
    stop: () => line.close(),
    push: () => feed.advance(),
    bad() {
      garbled = 1
    },
  }
}

async function csvSerialPeer(et) {
  const feed = new Feed(et)
  const line = ptyPair('csv')
  return {
    name: 'csv_serial',
    feed,
    profile: { ...baseProfile('csv_serial', 'usb_serial', [channel('col0', 'bt'), channel('col1', 'et')]), serial: { port: line.programPath, baudRate: 115200, dialect: 'csv_line' } },
    start: () => line.open(() => {}),
    stop: () => line.close(),
    push() {
      feed.advance()
      line.write(`${feed.bt},${feed.et}\r\n`)
    },
    bad() {
      line.write('\u00ff\u00fe\u0000garbage;;\r\n')
    },
  }
}

async function tcpPeer(et) {
  const feed = new Feed(et)
  const port = await freePort()
  const server = tcpServer(port, () => {})
  const send = (text) => {
    for (const socket of server.sockets) socket.write(text)
  }
  return {
    name: 'tcp',
    feed,
    profile: { ...baseProfile('tcp', 'tcp_socket', [channel('col0', 'bt'), channel('col1', 'et')]), network: { host: '127.0.0.1', port, streamDialect: 'csv_line' } },
    start: () => server.open(),
    stop: () => server.close(),
    push() {
      feed.advance()
      send(`${feed.bt},${feed.et}\r\n`)
    },
    bad() {
      send('\u00ff\u00fe\u0000garbage;;\r\n')
    },
  }
}

async function udpPeer(et) {
  const feed = new Feed(et)
  const port = await freePort('udp')
  let socket = null
  const send = (text) => socket?.send(text, port, '127.0.0.1')
  return {
    name: 'udp',
    feed,
    profile: { ...baseProfile('udp', 'udp', [channel('ch1', 'bt'), channel('ch2', 'et')]), network: { host: '127.0.0.1', port, streamDialect: 'tc4_ascii' } },
    // The device is the sender: it goes away and comes back with a socket of its own.
    async start() {
      socket = dgram.createSocket('udp4')
      socket.on('error', () => {})
    },
    async stop() {
      socket.close()
      socket = null
    },
    push() {
      feed.advance()
      send(`24.5,${feed.bt},${feed.et},0,0`)
    },
    bad() {
      send('\u00ff\u00fe\u0000garbage')
    },
  }
}

async function httpPeer(et) {
  const feed = new Feed(et)
  const port = await freePort()
  let server = null
  let badLeft = 0
  return {
    name: 'http',
    feed,
    profile: { ...baseProfile('http', 'http_polling', [channel('bt', 'bt'), channel('et', 'et')]), network: { url: `http://127.0.0.1:${port}/live`, jsonMap } },
    async start() {
      server = http.createServer((request, response) => {
        const body = badLeft > 0 ? (badLeft--, '<html>proxy error</html>') : jsonText(feed)
        response.writeHead(200, { 'content-type': 'application/json' })
        response.end(body)
      })
      await new Promise((resolve) => server.listen(port, '127.0.0.1', resolve))
    },
    async stop() {
      server.closeAllConnections()
      await new Promise((resolve) => server.close(resolve))
    },
    push: () => feed.advance(),
    bad() {
      badLeft = 1
    },
  }
}

async function webSocketPeer(et, WebSocketServer) {
  const feed = new Feed(et)
  const port = await freePort()
  let server = null
  const send = (text) => server?.clients.forEach((client) => client.send(text))
  return {
    name: 'websocket',
    feed,
    profile: { ...baseProfile('websocket', 'web_socket', [channel('bt', 'bt'), channel('et', 'et')]), network: { url: `ws://127.0.0.1:${port}/`, jsonMap } },
    async start() {
      server = new WebSocketServer({ host: '127.0.0.1', port })
      await new Promise((resolve) => server.once('listening', resolve))
    },
    async stop() {
      server.clients.forEach((client) => client.terminate())
      await new Promise((resolve) => server.close(resolve))
      server = null
    },
    push() {
      feed.advance()
      send(jsonText(feed))
    },
    bad() {
      send('{"data": oops')
    },
  }
}

/** Every peer of the soak, started; each feeds its own environment temperature. */
export async function startPeers(WebSocketServer) {
  const makers = [mqttPeer, modbusTcpPeer, modbusRtuPeer, tc4Peer, csvSerialPeer, tcpPeer, udpPeer, httpPeer, webSocketPeer]
  const peers = []
  for (const [index, make] of makers.entries()) {
    const peer = await make(150.5 + index, WebSocketServer)
    await peer.start()
    peers.push(peer)
  }
  return peers
}
