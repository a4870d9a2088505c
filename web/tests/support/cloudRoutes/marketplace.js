// The marketplace of the fake cloud: store.marketListings (what buyers see), store.myListings (our
// own), and what the bridge posted: store.marketOrders, store.marketListed, store.marketWithdrawn.
// A listing posted becomes one of our own, as on the cloud.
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
        const id = 9500 + store.marketListed.length
        store.myListings.push({
          id,
          bean_name: null,
          weight_listed_grams: Number(req.json?.weight_kg ?? 0) * 1000,
          weight_sold_grams: 0,
          price_per_kg: req.json?.price_per_kg ?? null,
          available_from: req.json?.available_from ?? null,
        })
        return { status: 201, body: { listing: { id } } }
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
