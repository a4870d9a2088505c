// Whether a typed text can be an e-mail address: one "@" with something before it and a dotted
// domain after it, no blanks. The cloud sends mail to it; the full address rules are its own.
const EMAIL_SHAPE = /^[^\s@]+@[^\s@.]+(\.[^\s@.]+)+$/

export function looksLikeEmail(text) {
  return EMAIL_SHAPE.test(String(text ?? '').trim())
}
