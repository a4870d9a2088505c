// Bundles a Chromium entry with the front end's own Vite and runs it in Debian's Chromium.
// usage: node browser_bench.mjs [entry file in bench/web] [the function it puts on window]
import { mkdtempSync, readFileSync, rmSync } from 'node:fs'
import { createRequire } from 'node:module'
import { tmpdir } from 'node:os'
import { dirname, join, resolve } from 'node:path'
import { fileURLToPath } from 'node:url'

const here = dirname(fileURLToPath(import.meta.url))
const [entry = 'browser_entry.js', runner = 'runRoastChartBench'] = process.argv.slice(2)
const web = resolve(here, '../../web')
const require = createRequire(join(web, 'package.json'))
const { build } = await import(require.resolve('vite'))
const playwright = await import(require.resolve('playwright-core'))
const chromium = playwright.chromium ?? playwright.default.chromium

const out = mkdtempSync(join(tmpdir(), 'quillmor-chart-bench-'))
try {
  await build({
    configFile: false,
    // Library builds leave process.env in place; the page has none.
    define: { 'process.env.NODE_ENV': JSON.stringify('production') },
    logLevel: 'warn',
    root: here,
    resolve: { alias: { 'echarts/core': require.resolve('echarts/core') } },
    build: {
      outDir: out,
      emptyOutDir: true,
      minify: true,
      lib: { entry: join(here, entry), formats: ['iife'], name: 'RoastChartBench', fileName: () => 'bench.js' },
      rollupOptions: { external: [] },
    },
  })
  const browser = await chromium.launch({
    executablePath: process.env.QUILLMOR_CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: ['--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking'],
  })
  const page = await browser.newPage({ viewport: { width: 1280, height: 720 } })
  await page.setContent('<!doctype html><html><body></body></html>')
  page.on('pageerror', (error) => console.error('[bench page]', error))
  await page.addScriptTag({ content: readFileSync(join(out, 'bench.js'), 'utf8') })
  console.log(await page.evaluate((name) => window[name](), runner))
  await browser.close()
} finally {
  rmSync(out, { recursive: true, force: true })
}
