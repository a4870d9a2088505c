// Rows the cloud has not accepted yet have no cloud id; pickers that hold ids (lots in the roast
// planner, suppliers in the bean form) give them a negative stand-in derived from the local uuid.
// Cloud ids are positive, so the two never meet.

/** The 31-multiplier string hash of the text's UTF-16 code units, as a signed 32-bit number. */
function hash32(text) {
  let h = 0
  for (let i = 0; i < text.length; i++) h = (Math.imul(h, 31) + text.charCodeAt(i)) | 0
  return h
}

/** −|hash| of the local uuid, or −1 when the hash is 0 (the empty text among others). */
export function localPseudoId(localUuid) {
  const h = hash32(String(localUuid ?? ''))
  // −(−2³¹) does not fit 32 bits, but a JavaScript number holds it, and it stays negative.
  return h === 0 ? -1 : -Math.abs(h)
}
