// How the page reads the catalogues' texts without a message compiler: the build ships a plain text
// as it stands and any other text as its compiled syntax tree (vite/catalogueTexts.js). The
// internationalisation runtime is given a compiler that answers a plain text with itself and hands
// everything else to the runtime's own evaluation of syntax trees; in a page run from the sources
// (development, the unit tests) the texts are not compiled and that same call compiles them.
import { compile, registerMessageCompiler } from '@intlify/core-base'
import { hasMessageSyntax } from './messageSyntax.js'

/** Installs the compiler for every internationalisation instance created after it. */
export function useShippedTexts() {
  registerMessageCompiler((message, context) =>
    typeof message === 'string' && !hasMessageSyntax(message) ? () => message : compile(message, context),
  )
}
