// ctest-timeout: 900
// The sweep of the live roast in the light theme at 1024 × 700: the waiting screen, the roast view on
// the simulated machine feed and its dialogs up to the weigh-out, and the banner of a roast the
// charge started, in English, German, Japanese and Latvian (readableLive.js).
import { sweepLiveRoast } from './readableLive.js'
import { sweepEveryLocale } from './sweepSuite.js'

sweepEveryLocale(
  (locale) => `the live roast and its dialogs in ${locale}, light theme`,
  (chromium, locale) => sweepLiveRoast(chromium, 'light', locale),
  'lv-LV',
)
