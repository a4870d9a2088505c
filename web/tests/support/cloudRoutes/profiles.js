// Coffee profiles of the fake cloud (store.coffeeProfiles listed, store.postedCoffeeProfiles posted).
import { recordListRoutes } from '../cloudRecordRoutes.js'

export default (store) =>
  recordListRoutes(store, { path: '/api/bridge/coffee-profiles', listKey: 'coffeeProfiles', postedKey: 'postedCoffeeProfiles', firstId: 9001 })
