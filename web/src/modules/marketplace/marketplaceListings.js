// What the marketplace screens read of a listing and of a lot: available weights, names, the
// filters of the buy screen and the bodies of the order and the listing.
import { FIGURE_RANGES, plausibleFigure } from '../figures.js'
import { gramsFromKg } from '../inventory/weights.js'
import { numberText } from '../../i18n/figureText.js'

// A typed weight may overshoot what is on offer by a gram (rounding of a kilogram display).
export const WEIGHT_TOLERANCE_GRAMS = 1
export const MARKET_TABLE = 'quillmor_market_coffee'

const isNumber = (value) => typeof value === 'number' && Number.isFinite(value)
const numberOr0 = (value) => (isNumber(value) ? value : 0)
const text = (value) => (typeof value === 'string' ? value : '')
const snapshotOf = (listing) => (listing?.bean_snapshot && typeof listing.bean_snapshot === 'object' ? listing.bean_snapshot : {})

/** Kilograms a buyer may still order: never below 0, whatever the cloud counts as sold. */
export function buyableKg(listing) {
  return Math.max(0, (numberOr0(listing?.weight_available_grams) - numberOr0(listing?.weight_sold_grams)) / 1000)
}

/** Kilograms still offered of one of our own listings. */
export function ownAvailableKg(listing) {
  if (isNumber(listing?.weight_available_grams)) return Math.max(0, listing.weight_available_grams / 1000)
  return Math.max(0, (numberOr0(listing?.weight_listed_grams) - numberOr0(listing?.weight_sold_grams)) / 1000)
}

// Compared in grams: in kilograms, 2.675 + 0.001 is a hair below 2.676 and would refuse what is allowed.
export const exceeds = (weightKg, limitKg) => gramsFromKg(numberOr0(weightKg)) > gramsFromKg(limitKg) + WEIGHT_TOLERANCE_GRAMS

export function listingFacts(listing) {
  const snapshot = snapshotOf(listing)
  return {
    name: text(snapshot.name),
    country: text(snapshot.country),
    variety: text(snapshot.variety),
    process: text(snapshot.process),
    producer: text(snapshot.producer),
    score: isNumber(snapshot.sca_score) ? snapshot.sca_score : null,
    shipFrom: text(listing?.shipping_from_country),
  }
}

export const ownListingName = (listing) => text(listing?.bean_name) || text(snapshotOf(listing).name) || '—'

export const FILTER_FIELDS = Object.freeze(['country', 'process', 'shipFrom'])

/** The distinct values of one filter field, without blanks and the dash, in the locale's order. */
export function filterOptions(listings, field, locale) {
  const values = new Set()
  for (const listing of listings) {
    const value = listingFacts(listing)[field]
    if (value && value !== '—') values.add(value)
  }
  return [...values].sort((a, b) => a.localeCompare(b, locale))
}

/** filters: { search, country, process, shipFrom }; an unset one lets every listing pass. */
export function listingMatches(listing, filters) {
  const facts = listingFacts(listing)
  for (const field of FILTER_FIELDS) {
    if (filters[field] && facts[field] !== filters[field]) return false
  }
  const needle = text(filters.search).trim().toLowerCase()
  if (!needle) return true
  const haystack = [facts.name, facts.country, facts.variety, facts.process, facts.producer, facts.shipFrom].join(' ').toLowerCase()
  return haystack.includes(needle)
}

const orNull = (value) => (typeof value === 'string' && value.trim() !== '' ? value : null)

export const orderBody = (listing, weightKg, notes) => ({ listing_id: listing.id, weight_kg: Number(weightKg), notes: orNull(notes) })

export const listingBody = (lot, { weightKg, pricePerKg, availableFrom, notes }) => ({
  dry_inventory_id: lot.id,
  weight_kg: Number(weightKg),
  price_per_kg: Number(pricePerKg),
  available_from: orNull(availableFrom),
  notes: orNull(notes),
})

/** Grams on hand of a lot row as kilograms; a balance that is no number counts as none. */
export function lotOnHandKg(lot) {
  const grams = Number(lot?.data?.weight_balance)
  return Number.isFinite(grams) ? grams / 1000 : 0
}

/** The coffee of a lot: its bean by cloud id, else by the local uuid of a bean made offline. */
export function lotCoffeeName(lot, beans) {
  const data = lot?.data ?? {}
  let bean = null
  if (isNumber(data.bean_id)) bean = beans.find((b) => b.id === data.bean_id)
  else if (typeof data.didadir_local_bean_uuid === 'string') bean = beans.find((b) => b.local_uuid === data.didadir_local_bean_uuid)
  return text(bean?.data?.name) || '—'
}

/** The sell form of a newly opened lot: whole kilograms on hand, everything else empty. */
export const sellFormFor = (lot) => ({ weightKg: Math.floor(lotOnHandKg(lot)), pricePerKg: null, availableFrom: '', notes: '' })

export const hasCloudId = (lot) => isNumber(lot?.id) && lot.id > 0

const shownKg = (kg) => plausibleFigure(kg, FIGURE_RANGES.kilograms)
export const wholeKg = (kg) => (shownKg(kg) === null ? '—' : `${numberText(Math.round(kg))} kg`)
export const oneDecimalKg = (kg) => (shownKg(kg) === null ? '—' : `${numberText(kg, 1)} kg`)
export const pricePerKg = (price) => (plausibleFigure(price, FIGURE_RANGES.price) === null ? '—/kg' : `${numberText(price, 2)}/kg`)
export const scoreText = (score) => (plausibleFigure(score, FIGURE_RANGES.score) === null ? '—' : numberText(score, 1))
