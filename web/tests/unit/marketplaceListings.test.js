import { describe, expect, it } from 'vitest'
import {
  buyableKg,
  exceeds,
  filterOptions,
  listingBody,
  listingMatches,
  lotCoffeeName,
  lotOnHandKg,
  orderBody,
  ownAvailableKg,
  sellFormFor,
} from '../../src/modules/marketplace/marketplaceListings.js'

describe('available kilograms', () => {
  it.each([
    [{ weight_available_grams: 60000, weight_sold_grams: 75000 }, 0],
    [{ weight_available_grams: 60000, weight_sold_grams: 15000 }, 45],
    [{ weight_available_grams: 60000 }, 60],
    [{ weight_available_grams: '60000', weight_sold_grams: 0 }, 0],
  ])('a buyer sees %j as %s kg', (listing, kg) => expect(buyableKg(listing)).toBe(kg))

  it.each([
    [{ weight_listed_grams: 50000, weight_sold_grams: 20000 }, 30],
    [{ weight_available_grams: 12000, weight_listed_grams: 50000, weight_sold_grams: 20000 }, 12],
    [{ weight_available_grams: -5 }, 0],
    [{ weight_sold_grams: 1000 }, 0],
  ])('our own listing %j shows %s kg', (listing, kg) => expect(ownAvailableKg(listing)).toBe(kg))

  it.each([
    [10.0005, 10, false],
    [10.001, 10, false],
    [10.002, 10, true],
    [2.676, 2.675, false],
    [2.677, 2.675, true],
    [0.5, 0, true],
  ])('%s kg against %s kg available is too much: %s', (weight, limit, tooMuch) => expect(exceeds(weight, limit)).toBe(tooMuch))
})

describe('buy screen filters', () => {
  const listings = [
    { id: 1, bean_snapshot: { name: 'Kochere', country: 'Ethiopia', process: 'Washed', producer: 'Tesfaye' }, shipping_from_country: 'Germany' },
    { id: 2, bean_snapshot: { name: 'Finca Rosa', country: 'Colombia', process: 'Natural', variety: 'Pink Bourbon' }, shipping_from_country: null },
    { id: 3, bean_snapshot: null },
    { id: 4, bean_snapshot: { name: 'Dash', country: '—', process: 'Washed' } },
  ]
  const ids = (filters) => listings.filter((l) => listingMatches(l, { search: '', country: null, process: null, shipFrom: null, ...filters })).map((l) => l.id)

  it('offers distinct, non-empty values in the locale order', () => {
    expect(filterOptions(listings, 'country', 'en-GB')).toEqual(['Colombia', 'Ethiopia'])
    expect(filterOptions(listings, 'process', 'en-GB')).toEqual(['Natural', 'Washed'])
    expect(filterOptions(listings, 'shipFrom', 'en-GB')).toEqual(['Germany'])
  })

  it.each([
    [{}, [1, 2, 3, 4]],
    [{ process: 'Washed' }, [1, 4]],
    [{ process: 'Washed', country: 'Ethiopia' }, [1]],
    [{ shipFrom: 'Germany' }, [1]],
    [{ search: '  PINK ' }, [2]],
    [{ search: 'tesfaye germany' }, [1]],
    [{ search: 'kenya' }, []],
  ])('filters %j keep %j', (filters, expected) => expect(ids(filters)).toEqual(expected))
})

describe('order and listing bodies', () => {
  it('sends empty notes and dates as null', () => {
    expect(orderBody({ id: 7 }, 2.5, '  ')).toEqual({ listing_id: 7, weight_kg: 2.5, notes: null })
    expect(listingBody({ id: 41, data: {} }, { weightKg: 12, pricePerKg: 8.5, availableFrom: '', notes: 'Bright' })).toEqual({
      dry_inventory_id: 41,
      weight_kg: 12,
      price_per_kg: 8.5,
      available_from: null,
      notes: 'Bright',
    })
  })
})

describe('the lot in the sell dialog', () => {
  const beans = [
    { id: 5, local_uuid: 'b-cloud', data: { name: 'Kochere' } },
    { id: null, local_uuid: 'b-local', data: { name: 'Offline bean' } },
  ]

  it.each([
    [12345, 12, 12.345],
    [999, 0, 0.999],
    ['abc', 0, 0],
    [undefined, 0, 0],
  ])('a balance of %s g opens with %s kg of %s kg on hand', (balance, weight, onHand) => {
    const lot = { id: 1, data: { weight_balance: balance } }
    expect(sellFormFor(lot).weightKg).toBe(weight)
    expect(lotOnHandKg(lot)).toBe(onHand)
  })

  it.each([
    [{ bean_id: 5 }, 'Kochere'],
    [{ bean_id: null, didadir_local_bean_uuid: 'b-local' }, 'Offline bean'],
    [{ bean_id: 99 }, '—'],
    [{}, '—'],
  ])('names the coffee of %j as %s', (data, name) => expect(lotCoffeeName({ data }, beans)).toBe(name))
})
