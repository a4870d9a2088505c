// What the live roast view lists while today's schedule is empty, so a new installation shows how
// a working day looks. Rows have the shape of the schedule module's display rows.

const FIRST_OPERATOR = 'Mara Lind'
const SECOND_OPERATOR = 'Theo Vance'
const MACHINE = 'Loring S15 #1'

function row(num, green, weight, date, time, status, weightState, profile, extra = {}) {
  return {
    num,
    green,
    weight,
    date,
    time,
    status,
    weightState,
    machine: MACHINE,
    operator: num <= 4 ? FIRST_OPERATOR : SECOND_OPERATOR,
    profile,
    ...extra,
  }
}

export const DEMO_SCHEDULE = Object.freeze([
  row(1, 'Colombia Decaf', '8.0 kg', '2026-05-13', '09:00', 'done', 'weighed_out', 'Decaf · House v2', {
    actualGreenKg: 8,
    actualRoastedKg: 6.74,
    actualTime: '09:12',
  }),
  row(2, 'House Espresso Blend', '12.0 kg', '2026-05-13', '09:45', 'done', 'weighed_out', 'Espresso · House v4', {
    actualGreenKg: 12.05,
    actualRoastedKg: 10.32,
    actualTime: '10:02',
  }),
  row(3, 'Ethiopia Guji Shakiso', '8.0 kg', '2026-05-13', '—', 'active', 'weighed_out', 'Light · House v3', {
    actualGreenKg: 7.98,
  }),
  row(4, 'Brazil Cerrado Natural', '10.0 kg', '2026-05-13', '11:15', 'planned', 'weighed_out', 'Medium · House v2', {
    actualGreenKg: 10.02,
  }),
  row(5, 'Guatemala Antigua', '8.0 kg', '2026-05-14', '09:00', 'planned', 'pending', 'Medium · House v2', {
    machine: 'Loring S7 #2',
  }),
  row(6, 'House Filter Blend', '10.0 kg', '2026-05-14', '13:30', 'planned', 'pending', 'Light · House v3'),
  row(7, 'Kenya AA Nyeri', '8.0 kg', '2026-05-15', '10:00', 'planned', 'pending', 'Light · Comp v1'),
  row(8, 'Rwanda Nyamasheke', '8.0 kg', '2026-05-15', '11:30', 'cancelled', 'pending', 'Light · House v3'),
].map((r) => Object.freeze(r)))

// The name the live view's modules use for the same rows.
export const previewSchedule = DEMO_SCHEDULE
