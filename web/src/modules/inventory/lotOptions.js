// The lots a roast can be planned from: every listed lot with green coffee on hand, joined with its
// bean and location. A lot the cloud has not accepted yet is offered under its negative pseudo id.
import { localPseudoId } from './pseudoId.js'
import { balanceGrams } from './weights.js'

const textOr = (value, fallback) => (typeof value === 'string' ? value : fallback)

function beanOf(lot, beansByCloudId, beansByLocalUuid) {
  if (typeof lot.data.bean_id === 'number' && beansByCloudId.has(lot.data.bean_id)) {
    return beansByCloudId.get(lot.data.bean_id)
  }
  if (typeof lot.data.didadir_local_bean_uuid === 'string') {
    return beansByLocalUuid.get(lot.data.didadir_local_bean_uuid) ?? null
  }
  return null
}

/** GreenLotOption list from parsed mirror rows (newest lot first, as listed). */
export function buildLotOptions({ beans, locations, lots }) {
  const beansByCloudId = new Map(beans.filter((b) => b.id !== null && b.id !== undefined).map((b) => [b.id, b]))
  const beansByLocalUuid = new Map(beans.map((b) => [b.local_uuid, b]))
  const locationsById = new Map(locations.filter((l) => l.id !== null && l.id !== undefined).map((l) => [l.id, l]))
  const options = []
  for (const lot of lots) {
    const grams = balanceGrams(lot.data)
    if (!(grams > 0)) continue
    const bean = beanOf(lot, beansByCloudId, beansByLocalUuid)
    const locationId = typeof lot.data.warehouse_location_id === 'number' ? lot.data.warehouse_location_id : null
    const location = locationId === null ? null : (locationsById.get(locationId) ?? null)
    const hasCloudId = lot.id !== null && lot.id !== undefined
    options.push({
      lot_id: hasCloudId ? lot.id : localPseudoId(lot.local_uuid),
      local_uuid: hasCloudId ? null : lot.local_uuid,
      mirror_local_uuid: lot.local_uuid,
      bean_id: bean?.id ?? null,
      bean_name: textOr(bean?.data.name, ''),
      coffee_code: textOr(bean?.data.batch_prefix, ''),
      country: textOr(bean?.data.country, ''),
      process: textOr(bean?.data.process, ''),
      lot_number: textOr(lot.data.lot_number, ''),
      available_kg: grams / 1000,
      warehouse_location_id: lot.data.warehouse_location_id ?? null,
      warehouse_location_name: location ? (location.data.name ?? null) : null,
    })
  }
  return options
}
