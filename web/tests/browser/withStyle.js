// Runs `work` with a style sheet added to the page (a Playwright page or the window's page), and
// takes the sheet away afterwards whatever happens.
export async function withStyle(page, css, work) {
  const handle = await page.addStyleTag({ content: css })
  try {
    return await work()
  } finally {
    await handle.evaluate((node) => node.remove())
  }
}
