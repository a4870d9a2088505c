// Team members: list, invite (one member per invitation uuid, as the cloud keeps them), rename and
// suspend. store.team.rows holds the members; tests may seed it.
const unauthorised = { status: 401, body: { message: 'Unauthenticated.' } }

function teamOf(store) {
  store.team ??= { rows: [], nextId: 100 }
  return store.team
}

export default (store) => [
  {
    method: 'GET',
    path: '/api/bridge/team',
    handle: (req) => (req.authorised ? { body: { data: teamOf(store).rows } } : unauthorised),
  },
  {
    method: 'POST',
    path: '/api/bridge/team',
    handle: (req) => {
      if (!req.authorised) return unauthorised
      const { didadir_event_uuid: key, name, email } = req.json ?? {}
      if (!name || !email) return { status: 422, body: { message: 'The name and email fields are required.' } }
      const team = teamOf(store)
      let row = team.rows.find((r) => key && r.didadir_event_uuid === key)
      if (!row) {
        row = { id: team.nextId++, name, email, is_admin: true, is_super_admin: false, is_master: false, suspended_at: null, didadir_event_uuid: key ?? null }
        team.rows.push(row)
      }
      return { status: 201, body: { data: row } }
    },
  },
  {
    method: 'PATCH',
    path: '/api/bridge/team/:id',
    handle: (req) => {
      if (!req.authorised) return unauthorised
      const row = teamOf(store).rows.find((r) => String(r.id) === req.params.id)
      if (!row) return { status: 404, body: { message: 'Not found.' } }
      Object.assign(row, { name: req.json?.name ?? row.name, email: req.json?.email ?? row.email })
      return { body: { data: row } }
    },
  },
  {
    method: 'DELETE',
    path: '/api/bridge/team/:id',
    handle: (req) => {
      if (!req.authorised) return unauthorised
      const row = teamOf(store).rows.find((r) => String(r.id) === req.params.id)
      if (!row) return { status: 404, body: { message: 'Not found.' } }
      row.suspended_at = new Date().toISOString()
      return { body: { ok: true } }
    },
  },
]
