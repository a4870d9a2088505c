// One costly thing (charts and their canvases) made once per page and lent to each screen in turn,
// so a screen that comes and goes does not leave a new set behind every time. A second borrower
// while the page's own is out gets one of its own, disposed when it is handed back.

/**
 * @param make makes a new one (with a `dispose()`)
 * @param emptyForNext readies the page's own for the next borrower when it is handed back
 */
export function pageLoan(make, emptyForNext) {
  let kept = null
  let lent = false
  return {
    borrow() {
      if (!kept) kept = make()
      if (lent) return make()
      lent = true
      return kept
    },
    giveBack(item) {
      if (item !== kept) {
        item.dispose()
        return
      }
      emptyForNext(item)
      lent = false
    },
  }
}
