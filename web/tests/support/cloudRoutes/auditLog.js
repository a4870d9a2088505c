// The audit log, newest first, paged. Like the cloud it answers only the query order page,
// per_page, event_type; any other order is refused, so the page's query building is checked.
// store.auditLog holds the rows (tests seed it).
const unauthorised = { status: 401, body: { message: 'Unauthenticated.' } }
const QUERY_ORDER = ['page', 'per_page', 'event_type']

export default (store) => [
  {
    method: 'GET',
    path: '/api/bridge/audit-log',
    handle: (req) => {
      if (!req.authorised) return unauthorised
      const names = Object.keys(req.query)
      const expected = QUERY_ORDER.filter((name) => names.includes(name))
      if (names.join(',') !== expected.join(',') || names.length !== expected.length) {
        return { status: 422, body: { message: `query out of order: ${names.join(',')}` } }
      }
      const page = Math.max(1, Number(req.query.page) || 1)
      const perPage = Math.max(1, Number(req.query.per_page) || 50)
      const rows = (store.auditLog ?? []).filter((row) => !req.query.event_type || row.event_type === req.query.event_type)
      const lastPage = Math.max(1, Math.ceil(rows.length / perPage))
      return {
        body: {
          data: rows.slice((page - 1) * perPage, page * perPage),
          meta: { current_page: page, last_page: lastPage, per_page: perPage, total: rows.length },
        },
      }
    },
  },
]
