import { describe, expect, it } from 'vitest'
import { nextTick, ref } from 'vue'
import { DISPLAY_STATUS_ICONS, displayStatus, displayStatusIcon } from '../../src/modules/displayStatus.js'
import { DEMO_SCHEDULE } from '../../src/modules/demoSchedule.js'
import { usePagination } from '../../src/modules/usePagination.js'
import { formatDateFieldText, toDateFieldValue } from '../../src/modules/dateFieldText.js'

describe('displayStatus', () => {
  it.each([
    [{ status: 'cancelled', weightState: 'weighed_out' }, 'cancelled'],
    [{ status: 'done', weightState: 'weighed_out' }, 'complete'],
    [{ status: 'roasted', weightState: 'pending' }, 'roasted'],
    [{ status: 'active', weightState: 'weighed_out' }, 'roasting'],
    [{ status: 'planned', weightState: 'weighed_out' }, 'ready'],
    [{ status: 'planned', weightState: 'pending' }, 'planning'],
    [{}, 'planning'],
  ])('%j displays as %s', (row, expected) => {
    expect(displayStatus(row)).toBe(expected)
    expect(displayStatusIcon(row)).toBe(DISPLAY_STATUS_ICONS[expected])
  })

  it('the demo schedule covers the states a day goes through', () => {
    expect(DEMO_SCHEDULE).toHaveLength(8)
    expect(DEMO_SCHEDULE.map(displayStatus)).toEqual([
      'complete', 'complete', 'roasting', 'ready', 'planning', 'planning', 'planning', 'cancelled',
    ])
    expect(DEMO_SCHEDULE[4].machine).toBe('Loring S7 #2')
    expect(new Set(DEMO_SCHEDULE.slice(0, 4).map((r) => r.operator)).size).toBe(1)
    expect(DEMO_SCHEDULE[0].operator).not.toBe(DEMO_SCHEDULE[7].operator)
  })
})

describe('usePagination', () => {
  const items = (n) => Array.from({ length: n }, (_, i) => i)

  it('an empty list is page 1 of 1 with no pager', () => {
    const p = usePagination(() => [])
    expect([p.page.value, p.pageCount.value, p.rangeStart.value, p.rangeEnd.value, p.hasPages.value]).toEqual([1, 1, 0, 0, false])
  })

  it('51 items make two pages, the second holding one', () => {
    const p = usePagination(ref(items(51)))
    expect([p.pageCount.value, p.hasPages.value]).toEqual([2, true])
    p.next()
    p.next()
    expect([p.page.value, p.pageItems.value, p.rangeStart.value, p.rangeEnd.value]).toEqual([2, [50], 51, 51])
    p.prev()
    p.prev()
    expect(p.page.value).toBe(1)
  })

  it('removing items so the page no longer exists moves to the last page', async () => {
    const list = ref(items(120))
    const p = usePagination(list, 50)
    p.next()
    p.next()
    expect(p.page.value).toBe(3)
    list.value = items(60)
    await nextTick()
    expect(p.page.value).toBe(2)
    p.reset()
    expect(p.page.value).toBe(1)
  })
})

describe('date field texts', () => {
  it.each([
    ['2026-05-03', 'May 3 2026'],
    ['2026-12-15', 'Dec 15 2026'],
    ['', ''],
    ['soon', 'soon'],
    ['2026-00-10', '2026-00-10'],
    ['2026-02-31', '2026-02-31'],
    ['2028-02-29', 'Feb 29 2028'],
  ])('%j shows %j', (value, text) => {
    expect(formatDateFieldText(value)).toBe(text)
  })

  it('writes one day the same way on every screen, in the form of the page language', async () => {
    const { setLocale } = await import('../../src/i18n/index.js')
    const { displayDate } = await import('../../src/modules/roasts/historyRows.js')
    const { formatCuppingDate } = await import('../../src/modules/cuppings/cuppingTable.js')
    const { formatLocalDate } = await import('../../src/modules/profiles/profileTable.js')
    const { longDate } = await import('../../src/modules/schedule/calendarDay.js')
    try {
      for (const [locale, short, long] of [
        ['en-GB', 'Dec 16 2026', '16 December 2026'],
        ['en-US', 'Dec 16 2026', '16 December 2026'],
        ['de-DE', '16. Dez. 2026', '16. Dezember 2026'],
        ['ja-JP', '2026年12月16日', '2026年12月16日'],
        ['fi-FI', '16.12.2026', '16. joulukuuta 2026'],
      ]) {
        await setLocale(locale)
        const shown = [
          formatDateFieldText('2026-12-16'),
          displayDate('2026-12-16', ''),
          formatCuppingDate('2026-12-16'),
          formatLocalDate(new Date(2026, 11, 16, 9, 30).getTime()),
        ]
        expect(shown, locale).toEqual(Array(4).fill(short))
        expect(longDate('2026-12-16'), locale).toBe(long)
      }
    } finally {
      await setLocale('en-GB')
    }
  })

  it('a picked date is emitted in the local calendar, zero-padded', () => {
    expect(toDateFieldValue(new Date(2026, 0, 7))).toBe('2026-01-07')
  })
})

describe('time field texts', () => {
  it.each([
    ['08:05', 'de-DE', '08:05'],
    ['20:30', 'de-DE', '20:30'],
    ['08:05', 'en-US', '8:05 AM'],
    ['20:30', 'ja-JP', '20:30'],
    ['soon', 'de-DE', 'soon'],
  ])('%s in %s reads %s', async (value, locale, text) => {
    const { timeOfDayText } = await import('../../src/components/timeFieldText.js')
    expect(timeOfDayText(value, locale)).toBe(text)
  })

  it('offers the day in steps and keeps a stored time off the steps', async () => {
    const { timeChoices } = await import('../../src/components/timeFieldText.js')
    const choices = timeChoices('en-US', { stepMinutes: 30, keep: '07:50' })
    expect(choices).toHaveLength(49)
    expect(choices.slice(15, 18)).toEqual([
      { value: '07:30', title: '7:30 AM' },
      { value: '07:50', title: '7:50 AM' },
      { value: '08:00', title: '8:00 AM' },
    ])
  })
})
