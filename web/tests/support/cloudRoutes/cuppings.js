// Cuppings of the fake cloud: GET lists store.cuppings (tests put rows there), POST records a
// cupping made on the bridge and answers it with a new id. A repeated event uuid is answered with
// the cupping it already made, as the cloud does.
export default (store) => {
  store.cuppings ??= []
  store.postedCuppings ??= []
  return [
    {
      method: 'GET',
      path: '/api/bridge/cuppings',
      handle: (req) => (req.authorised ? { body: { data: store.cuppings } } : { status: 401, body: { message: 'Unauthenticated.' } }),
    },
    {
      method: 'POST',
      path: '/api/bridge/cuppings',
      handle: (req) => {
        if (!req.authorised) return { status: 401, body: { message: 'Unauthenticated.' } }
        const body = req.json ?? {}
        const known = store.postedCuppings.find((c) => c.didadir_event_uuid && c.didadir_event_uuid === body.didadir_event_uuid)
        if (known) return { status: 200, body: { data: known } }
        const created = { ...body, id: 7000 + store.postedCuppings.length + 1 }
        store.postedCuppings.push(created)
        return { status: 201, body: { data: created } }
      },
    },
  ]
}
