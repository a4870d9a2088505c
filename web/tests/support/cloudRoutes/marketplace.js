// The marketplace of the fake cloud: store.marketListings (what buyers see), store.myListings (our
// own), and what the bridge posted: store.marketOrders, store.marketListed, store.marketWithdrawn.
const UNAUTHENTICATED = { status: 401, body: { message: 'Unauthenticated.' } }

export default (store) => {
  store.marketListings ??= []
  store.myListings ??= []
  store.marketOrders ??= []
  store.marketListed ??= []
  store.marketWithdrawn ??= []
  const authorised = (handle) => (req) => (req.authorised ? handle(req) : UNAUTHENTICATED)
  return [
    { method: 'GET', path: '/api/bridge/marketplace/listings', handle: authorised(() => ({ body: { listings: store.marketListings } })) },
    { method: 'GET', path: '/api/bridge/marketplace/my-listings', handle: authorised(() => ({ body: { listings: store.myListings } })) },
    {
      method: 'POST',
      path: '/api/bridge/marketplace/order',
      handle: authorised((req) => {
        store.marketOrders.push(req.json)
        return { status: 201, body: { order: { id: 9100 + store.marketOrders.length } } }
      }),
    },
    {
      method: 'POST',
      path: '/api/bridge/marketplace/list',
      handle: authorised((req) => {
        store.marketListed.push(req.json)
        return { status: 201, body: { listing: { id: 9500 + store.marketListed.length } } }
      }),
    },
    {
      method: 'POST',
      path: '/api/bridge/marketplace/withdraw/:id',
      handle: authorised((req) => {
        const id = Number(req.params.id)
        if (!store.myListings.some((listing) => listing.id === id)) return { status: 404, body: { message: 'No such listing.' } }
        store.marketWithdrawn.push(id)
        store.myListings = store.myListings.filter((listing) => listing.id !== id)
        return { body: {} }
      }),
    },
  ]
}
