import { describe, expect, it, vi } from 'vitest'
import { pageLoan } from '../../src/chart/pageLoan.js'

function counted() {
  let made = 0
  const make = () => ({ id: ++made, dispose: vi.fn() })
  const emptied = []
  const loan = pageLoan(make, (item) => emptied.push(item.id))
  return { loan, emptied, made: () => made }
}

describe('pageLoan', () => {
  it('lends the page its one kept item again and again, emptied each time it comes back', () => {
    const { loan, emptied, made } = counted()
    const first = loan.borrow()
    loan.giveBack(first)
    const second = loan.borrow()
    expect(second).toBe(first)
    expect(made()).toBe(1)
    expect(emptied).toEqual([1])
    expect(first.dispose).not.toHaveBeenCalled()
  })

  it('gives a second borrower its own, disposed (not kept) when it comes back', () => {
    const { loan, emptied } = counted()
    const kept = loan.borrow()
    const other = loan.borrow()
    expect(other).not.toBe(kept)
    loan.giveBack(other)
    expect(other.dispose).toHaveBeenCalledOnce()
    expect(emptied).toEqual([])
    // The kept one is still out: the next borrower must not share it.
    expect(loan.borrow()).not.toBe(kept)
    loan.giveBack(kept)
    expect(loan.borrow()).toBe(kept)
  })
})
