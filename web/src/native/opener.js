// Opening addresses and files with the user's default applications, through the shell's opener.
import { invokeCommand } from './index.js'

export function openUrl(url, openWith) {
  return invokeCommand('plugin:opener|open_url', { url, with: openWith })
}

export function openPath(path, openWith) {
  return invokeCommand('plugin:opener|open_path', { path, with: openWith })
}

export function revealItemInDir(paths) {
  return invokeCommand('plugin:opener|reveal_item_in_dir', { paths: Array.isArray(paths) ? paths : [paths] })
}
