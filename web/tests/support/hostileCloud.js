// A cloud whose rows hold what no form would let through: null rows, numbers no roastery can mean,
// negative ones, 10,000-character texts, right-to-left text and markup, beside valid rows in every
// area (catalogue, schedule, profiles, cuppings, marketplace). The valid rows' names start with
// "Valid" so a test can look for them.
import { seedCatalogue } from './cloudRoutes/catalogue.js'

export const LONG = 'W'.repeat(10_000)
export const LONG_TENANT = `Roastery ${'N'.repeat(3_000)}`
export const RTL = 'قهوة مختصة من إثيوبيا\u202E'
export const MARKUP = '<img src=x onerror="window.__hostile=1"><b>bold</b><script>window.__hostile=1</script>'
export const HUGE = 1e308

const today = () => {
  const d = new Date()
  return `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, '0')}-${String(d.getDate()).padStart(2, '0')}`
}

export function seedHostileCloud(store) {
  const catalogue = seedCatalogue(store, {
    suppliers: [{ id: 21, data: { name: LONG, company_name: RTL } }],
    beans: [
      { id: 31, data: { name: 'Valid bean Kochere', country: 'Ethiopia', process: 'Washed', supplier_contact_id: 21, sca_score: HUGE, altitude_min: -HUGE } },
      { id: 32, data: { name: LONG, country: RTL, process: MARKUP, variety: LONG } },
      { id: 33, data: { name: RTL, country: MARKUP, harvest_year: -HUGE } },
      { id: 34, data: { name: MARKUP, country: 'Colombia' } },
      { id: 35, data: null },
    ],
    locations: [{ id: 41, data: { name: LONG } }],
    lots: [
      { id: 51, bean_id: 31, lot_number: 'Valid lot ET-1', available_kg: 12.5, warehouse_location_id: 41 },
      { id: 52, bean_id: 32, lot_number: LONG, available_kg: 3 },
      { id: 53, bean_id: 33, lot_number: RTL, available_kg: 1e300 },
      { id: 54, bean_id: 34, lot_number: MARKUP, available_kg: 2 },
      { id: 55, bean_id: 31, lot_number: 'Negative lot', available_kg: -HUGE },
    ],
  })
  catalogue.beans.push(null, { id: 'not-an-id', data: { name: 'Broken id' } })
  catalogue.lots.push(null)

  store.schedule.rows.push(
    { id: 801, green: 'Valid scheduled Kenya', weight: '12.0 kg', date: today(), time: '09:00', status: 'planned', weight_state: 'pending', batch_number: 'C-801' },
    { id: 802, green: LONG, weight: LONG, date: today(), time: '10:00', status: 'planned', weight_state: 'pending', batch_number: LONG, notes: LONG },
    { id: 803, green: RTL, weight: HUGE, date: today(), time: '11:00', status: 'planned', weight_state: 'pending', batch_number: MARKUP },
    { id: 804, green: MARKUP, weight: -HUGE, date: today(), time: '12:00', status: 'done', weight_state: 'weighed_out', batch_number: RTL },
    null,
  )

  store.coffeeProfiles.push(
    { id: 61, name: 'Valid profile Espresso', target_charge_temperature: -HUGE, target_drop_temperature: HUGE, target_loss_percent: HUGE, target_first_crack_time_seconds: HUGE, updated_at: '2026-03-05T09:00:00Z' },
    { id: 62, name: LONG, description: LONG, updated_at: '2026-03-05T09:00:00Z' },
    { id: 63, name: RTL, description: MARKUP, default_green_weight: -HUGE, updated_at: '2026-03-05T09:00:00Z' },
    { id: 64, name: MARKUP, target_agtron_whole: HUGE, updated_at: '2026-03-05T09:00:00Z' },
    null,
  )

  store.cuppings.push(
    { id: 71, coffee_name_snapshot: 'Valid cupping Huila', cupper_name_snapshot: 'Ana', cupping_date: today(), total_score: 86, updated_at: '2026-03-05T09:00:00Z' },
    { id: 72, coffee_name_snapshot: LONG, cupper_name_snapshot: LONG, cupping_date: today(), total_score: HUGE, defect_taints: HUGE, updated_at: '2026-03-05T09:00:00Z' },
    { id: 73, coffee_name_snapshot: RTL, cupper_name_snapshot: MARKUP, cupping_date: today(), total_score: -HUGE, defect_faults: -HUGE, notes: LONG, updated_at: '2026-03-05T09:00:00Z' },
    { id: 74, coffee_name_snapshot: MARKUP, cupper_name_snapshot: RTL, cupping_date: LONG, flavor: HUGE, updated_at: '2026-03-05T09:00:00Z' },
    null,
  )
  for (let id = 75; id < 81; id++) {
    store.cuppings.push({ id, coffee_name_snapshot: `Valid cupping ${id}`, cupper_name_snapshot: 'Ben', cupping_date: today(), total_score: 80 + (id % 5), updated_at: '2026-03-05T09:00:00Z' })
  }

  store.marketListings.push(
    { id: 201, bean_snapshot: { name: 'Valid listing Sidamo', country: 'Ethiopia', process: 'Natural', sca_score: 87 }, weight_available_grams: 60000, weight_sold_grams: 0, price_per_kg: 9.5 },
    null,
    { id: 202, bean_snapshot: { name: LONG, country: LONG, process: RTL, sca_score: HUGE }, weight_available_grams: HUGE, weight_sold_grams: -HUGE, price_per_kg: -HUGE, shipping_from_country: LONG },
    { id: 203, bean_snapshot: { name: MARKUP, country: RTL, process: MARKUP }, weight_available_grams: 5000, price_per_kg: HUGE },
    { id: 204, bean_snapshot: null, weight_available_grams: 'lots', price_per_kg: 'free' },
    42,
  )
  store.myListings.push(
    { id: 301, bean_name: LONG, weight_available_grams: HUGE, weight_sold_grams: HUGE, price_per_kg: HUGE, available_from: LONG },
    null,
    { id: 302, bean_name: 'Valid own listing', weight_available_grams: 5000, weight_sold_grams: 1000, price_per_kg: 8 },
  )
}
