// Which catalogue texts need the message compiler: those with placeholders ({n}), plurals (|) or
// links (@:key). Any other text reads as it stands. Shared by the page and by the build, which
// compiles the others before the page loads (vite/catalogueTexts.js).
const MESSAGE_SYNTAX = /[{}@|]/

/** Whether a text needs the message compiler to be read (else it reads as it stands). */
export const hasMessageSyntax = (text) => MESSAGE_SYNTAX.test(text)
