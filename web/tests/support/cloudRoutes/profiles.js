// Coffee profiles of the fake cloud: GET lists store.coffeeProfiles (tests put rows there), POST
// records a profile made on the bridge and answers it with a new id. A repeated event uuid is
// answered with the profile it already made, as the cloud does.
export default (store) => {
  store.coffeeProfiles ??= []
  store.postedCoffeeProfiles ??= []
  return [
    {
      method: 'GET',
      path: '/api/bridge/coffee-profiles',
      handle: (req) => (req.authorised ? { body: { data: store.coffeeProfiles } } : { status: 401, body: { message: 'Unauthenticated.' } }),
    },
    {
      method: 'POST',
      path: '/api/bridge/coffee-profiles',
      handle: (req) => {
        if (!req.authorised) return { status: 401, body: { message: 'Unauthenticated.' } }
        const body = req.json ?? {}
        const known = store.postedCoffeeProfiles.find((p) => p.didadir_event_uuid && p.didadir_event_uuid === body.didadir_event_uuid)
        if (known) return { status: 200, body: { data: known } }
        const created = { ...body, id: 9000 + store.postedCoffeeProfiles.length + 1 }
        store.postedCoffeeProfiles.push(created)
        return { status: 201, body: { data: created } }
      },
    },
  ]
}
