// The product version the page states until the shell answers with its own (the same text).
import { version } from '../../package.json'

export const PRODUCT_VERSION = version
