// The component framework's own texts (a clear button's name, the date picker's months and
// buttons, the pager's words) in each language of the catalogues, under the catalogues' codes, so
// its dates are formatted for the same region as the page's.
import { de, el, en, es, et, fi, fr, it, ja, lt, lv, nl, pt, sk, sl } from 'vuetify/locale'
import { LOCALE_CODES } from '../i18n/locales.js'

const BY_LANGUAGE = { de, el, en, es, et, fi, fr, it, ja, lt, lv, nl, pt, sk, sl }

export const FRAMEWORK_MESSAGES = Object.fromEntries(LOCALE_CODES.map((code) => [code, BY_LANGUAGE[code.split('-')[0]] ?? en]))
