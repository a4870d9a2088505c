// A finished roast as the machine records it, the payload that `roasts_insert` stores: the bean
// probe drops after the charge to its lowest point at 1:30, then climbs to the drop at 12:00, one
// sample every two seconds with the gas, fan and drum the roaster ran.

export function roastCurve() {
  const samples = []
  for (let t = 0; t <= 720; t += 2) {
    const bt = t <= 90 ? 200 - 108 * Math.pow(t / 90, 0.6) : 92 + 118 * Math.pow((t - 90) / 630, 0.85)
    const et = t <= 60 ? 230 - t / 4 : 215 + (t - 60) / 26
    samples.push({ t, bt: Math.round(bt * 10) / 10, et: Math.round(et * 10) / 10, ror: 0, gas: 60, fan: 40, drum: 65 })
  }
  return samples
}

/**
 * uuid: the roast's own uuid; scheduleId: the cloud schedule row it was roasted for, or null;
 * events: its marked stages; meta: the names it was roasted with (bean, profile, machine, operator,
 * batch number), each replacing the default.
 */
export function finishedRoast({ uuid, scheduleId = null, events = [], startedAt = '2026-03-05T09:30:00.000Z', meta = {} }) {
  return {
    didadir_event_uuid: uuid,
    roast_schedule_id: scheduleId,
    started_at: startedAt,
    total_seconds: 720,
    drop_seconds: 720,
    first_crack_start_seconds: 585,
    green_weight_kg: 12,
    roasted_weight_kg: 10.2,
    weight_loss_pct: 15,
    samples: roastCurve(),
    setpoints: [],
    events,
    meta: { bean_name: 'Kenya AA', profile_name: 'House', machine_name: 'L12', operator_name: 'Ana', batch_number: null, ...meta },
  }
}
