import { describe, expect, it } from 'vitest'
import { CONNECTION_SCHEME, LIVE_TOKEN_PREFIX, connectionStringProblem, parseConnectionString } from '../../src/modules/connection/connectionString.js'

describe('parseConnectionString', () => {
  it('the live-token prefix is nine lower-case letters and underscores ending in one', () => {
    expect(LIVE_TOKEN_PREFIX).toMatch(/^[a-z_]{8}_$/)
    expect(CONNECTION_SCHEME).toBe('quillmor://')
  })

  it.each([
    ['plain', 'quillmor://qmr_live_AbC-9_z@hill.quillmor.example', { token: 'qmr_live_AbC-9_z', host: 'hill.quillmor.example' }],
    ['spaces and line breaks around', '  \n\tquillmor://qmr_live_x1@hill.quillmor.example\r\n ', { token: 'qmr_live_x1', host: 'hill.quillmor.example' }],
    ['one trailing slash', 'quillmor://qmr_live_x1@hill.quillmor.example/', { token: 'qmr_live_x1', host: 'hill.quillmor.example' }],
    ['host with a port', 'quillmor://qmr_live_x1@localhost:8000', { token: 'qmr_live_x1', host: 'localhost:8000' }],
    ['port and trailing slash', 'quillmor://qmr_live_x1@localhost:8000/', { token: 'qmr_live_x1', host: 'localhost:8000' }],
    ['host with a path', 'quillmor://qmr_live_x1@hill.quillmor.example/api', null],
    ['two trailing slashes', 'quillmor://qmr_live_x1@hill.quillmor.example//', null],
    ['token with a bad character', 'quillmor://qmr_live_x!1@hill.quillmor.example', null],
    ['token with a dot', 'quillmor://qmr_live_x.1@hill.quillmor.example', null],
    ['token without the prefix', 'quillmor://abc123@hill.quillmor.example', null],
    ['prefix alone', 'quillmor://qmr_live_@hill.quillmor.example', null],
    ['prefix in another case', 'quillmor://QMR_LIVE_x1@hill.quillmor.example', null],
    ['upper-case scheme', 'QUILLMOR://qmr_live_x1@hill.quillmor.example', null],
    ['other scheme', 'https://qmr_live_x1@hill.quillmor.example', null],
    ['user part in the host', 'quillmor://qmr_live_x1@me@hill.quillmor.example', null],
    ['no host', 'quillmor://qmr_live_x1@', null],
    ['space inside', 'quillmor://qmr_live_x1 @hill.quillmor.example', null],
    ['text after', 'quillmor://qmr_live_x1@hill.quillmor.example?x=1', null],
    ['empty', '', null],
    ['not a text', undefined, null],
  ])('%s', (_, text, parsed) => {
    expect(parseConnectionString(text)).toEqual(parsed)
  })
})

describe('connectionStringProblem', () => {
  it.each([
    ['an empty field', '  ', null],
    ['a good string', 'quillmor://qmr_live_x1@hill.quillmor.example/', null],
    ['a web address', 'https://hill.quillmor.example', 'scheme'],
    ['the scheme in capitals', 'QUILLMOR://qmr_live_x1@hill', 'scheme'],
    ['no token', 'quillmor://@hill.quillmor.example', 'token'],
    ['a token without the live prefix', 'quillmor://abc@hill.quillmor.example', 'token'],
    ['no @ at all', 'quillmor://qmr_live_x1', 'token'],
    ['no host', 'quillmor://qmr_live_x1@', 'host'],
    ['a host with a path', 'quillmor://qmr_live_x1@hill.quillmor.example/api', 'host'],
  ])('%s: %j', (_, text, problem) => {
    expect(connectionStringProblem(text)).toBe(problem)
  })
})
