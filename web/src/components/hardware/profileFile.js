// Profile files: the export offered as a download, the import read from a chosen file.
export const profileFileName = (id) => `${id}.quillmor-hw.json`

export function offerDownload(text, fileName, doc = document) {
  const url = URL.createObjectURL(new Blob([text], { type: 'application/json' }))
  const link = doc.createElement('a')
  link.href = url
  link.download = fileName
  link.rel = 'noopener'
  doc.body.appendChild(link)
  link.click()
  link.remove()
  // The download has its own copy once started.
  setTimeout(() => URL.revokeObjectURL(url), 0)
}
