// Cuppings of the fake cloud (store.cuppings listed, store.postedCuppings posted).
import { recordListRoutes } from '../cloudRecordRoutes.js'

export default (store) => recordListRoutes(store, { path: '/api/bridge/cuppings', listKey: 'cuppings', postedKey: 'postedCuppings', firstId: 7001 })
