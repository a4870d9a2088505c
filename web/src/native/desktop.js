// The desktop commands: printing, chart images, screenshots and showing files.
import { invokeCommand } from './index.js'

export const printPage = () => invokeCommand('print_page')
export const saveChartPng = (bytes) => invokeCommand('save_chart_png', { bytes })
export const revealInFinder = (path) => invokeCommand('reveal_in_finder', { path })
export const screenshotPermission = (prompt) => invokeCommand('screenshot_permission', { prompt })
