// Finished roasts the live roast sends ("roast.complete"): store.postedRoasts lists what the
// bridge posted; store.cloudRoasts is what the cloud lists.
import { recordListRoutes } from '../cloudRecordRoutes.js'

export default (store) =>
  recordListRoutes(store, { path: '/api/bridge/roasts', listKey: 'cloudRoasts', postedKey: 'postedRoasts', firstId: 9001 })
