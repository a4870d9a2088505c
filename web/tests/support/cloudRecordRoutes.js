// The fake cloud's routes of one record list that the bridge pulls and posts to (coffee profiles,
// cuppings): GET lists store[listKey] (tests put rows there); POST records what the bridge made
// and answers it with a new id from firstId upward. A repeated event uuid is answered with the
// record it already made, as the cloud does. onCreate(record) runs once for each record made.
const UNAUTHENTICATED = { status: 401, body: { message: 'Unauthenticated.' } }

export function recordListRoutes(store, { path, listKey, postedKey, firstId, onCreate = () => {} }) {
  store[listKey] ??= []
  store[postedKey] ??= []
  return [
    {
      method: 'GET',
      path,
      handle: (req) => (req.authorised ? { body: { data: store[listKey] } } : UNAUTHENTICATED),
    },
    {
      method: 'POST',
      path,
      handle: (req) => {
        if (!req.authorised) return UNAUTHENTICATED
        const body = req.json ?? {}
        const posted = store[postedKey]
        const known = posted.find((record) => record.didadir_event_uuid && record.didadir_event_uuid === body.didadir_event_uuid)
        if (known) return { status: 200, body: { data: known } }
        const created = { ...body, id: firstId + posted.length }
        posted.push(created)
        onCreate(created)
        return { status: 201, body: { data: created } }
      },
    },
  ]
}
