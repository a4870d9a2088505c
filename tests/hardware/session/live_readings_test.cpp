/*
 * Checks the path a device reading takes to the page: a batch is completed and calibrated by
 * map_batch, reduced to one RoastTick by TickBuilder, and written out as JSON. Mapping has to come
 * first, because the builder finds its inputs by the metric that mapping stamps on each reading. A
 * builder also remembers earlier ticks for smoothing and rate of rise, so tests across several
 * ticks keep one builder and the others take a fresh one. The later tests pin down the simulator's
 * curve second by second, and what the connector factory hands out for the simulator and for
 * Bluetooth.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>

#include "hardware/connectors/connector_factory.hpp"
#include "hardware/connectors/simulator/simulated.hpp"
#include "hardware/connectors/base/hardware_sample.hpp"
#include "hardware/session/live_json.hpp"
#include "hardware/session/live_processing.hpp"
#include "hardware/session/roast_tick.hpp"

namespace quillmor::hardware {
namespace {

using namespace std::chrono_literals;

// The channel string serves as both id and name, so a test can tell whether mapping renamed the
// reading: an untouched one still carries its id as its name.
HardwareSample reading(const char* channel, double value, SampleQuality quality = SampleQuality::ok) {
  return new_hardware_sample("dev", "test", "machine", channel, channel, value, quality, 7);
}

// The default slope of 1 and offset of 0 leave a value as it was, so a test that passes neither
// sees only the effect of the role. An empty metric makes an entry that renames and calibrates but
// gives no role.
ChannelMap channel(const char* id, std::optional<ChannelMetric> metric, double slope = 1.0, double offset = 0.0) {
  ChannelMap map;
  map.channel_id = id;
  map.channel_name = std::string("Name ") + id;
  map.metric = metric;
  map.calibration_slope = slope;
  map.calibration_offset = offset;
  return map;
}

// A profile whose channel ids are the metric names.
HardwareProfile mapped_profile() {
  HardwareProfile profile = default_hardware_profile();
  for (auto metric : {ChannelMetric::bt, ChannelMetric::et, ChannelMetric::ibts, ChannelMetric::exhaust,
                      ChannelMetric::inlet, ChannelMetric::drum, ChannelMetric::ambient, ChannelMetric::airflow,
                      ChannelMetric::gas, ChannelMetric::power, ChannelMetric::ror}) {
    // Indexed by the enum's integer value, so the order here must follow the declaration of
    // ChannelMetric. Names the loop never asks for, such as "pressure" and "burner", hold their
    // places: without them "ror" would not sit at index 15 and its channel would get another id.
    static const char* names[] = {"bt",    "et",      "ibts",    "exhaust", "inlet", "drum",
                                  "ambient", "airflow", "gas",   "power",   "pressure", "humidity",
                                  "cooling_tray", "vacuum", "burner", "ror", "custom"};
    profile.channels.push_back(channel(names[static_cast<int>(metric)], metric));
  }
  return profile;
}

// Takes the batch by value because map_batch rewrites it in place, and callers reuse theirs. The
// builder is new on every call, so the tick has no earlier value to smooth with or to measure a
// rise from. The fixed 3 s and 1234 are what the first case of TickTable looks for.
RoastTick tick_of(SampleBatch batch, const HardwareProfile& profile) {
  map_batch(batch, profile, protocol_type_for(profile));
  TickBuilder builder(profile.signal);
  return builder.build(batch, 3s, 1234);
}

TEST(HardwareSample, ConstructorDefaultsAndJsonForm) {
  auto sample = new_hardware_sample("sim:roaster", "simulated", "simulator", "bt", "Bean Temp", 21.5,
                                    SampleQuality::simulated, 3);
  EXPECT_EQ(sample.raw_value, 21.5);
  EXPECT_EQ(sample.unit, TempUnit::C);
  EXPECT_EQ(sample.metric, ChannelMetric::custom);
  EXPECT_TRUE(sample.manufacturer.empty() && sample.model.empty() && sample.firmware_version.empty() &&
              sample.protocol_type.empty());
  // A lower bound in milliseconds since 1970, which falls in 2020: a clock read in seconds, or a
  // field left at zero, would fail here.
  EXPECT_GT(sample.timestamp, 1'600'000'000'000u);
  // The clock's value is replaced by a fixed one so that the whole text can be compared below.
  // Comparing text rather than fields also holds the order of the keys and the way numbers are
  // written.
  sample.timestamp = 5;
  EXPECT_EQ(sample_to_json(sample).dump(),
            R"({"timestamp":5,"deviceId":"sim:roaster","connectorType":"simulated","machineProfile":"simulator",)"
            R"("manufacturer":"","model":"","firmwareVersion":"","protocolType":"","channelId":"bt",)"
            R"("channelName":"Bean Temp","metric":"custom","value":21.5,"unit":"C","rawValue":21.5,)"
            R"("quality":"simulated","sequenceNumber":3})");
  // JSON has no way to write NaN or infinity, so both must come out as null while the keys stay in
  // place.
  sample.value = std::nan("");
  sample.raw_value = std::numeric_limits<double>::infinity();
  const auto json = sample_to_json(sample);
  EXPECT_TRUE(json["value"].is_null());
  EXPECT_TRUE(json["rawValue"].is_null());
  EXPECT_EQ(samples_to_json({sample, sample}).size(), 2u);
}

TEST(HardwareSample, QualityNamesAndRanks) {
  const char* names[] = {"ok", "stale", "error", "disconnected", "timeout", "invalid", "degraded", "simulated"};
  // Indexed like the names, by enum value, and the higher rank is the worse quality: simulated is
  // 0 and disconnected 7. The two orders differ, so comparing enum values would not find the
  // worst: timeout (4) comes before invalid (5) in both, but degraded is enum value 6 with a rank
  // of only 2.
  const int ranks[] = {1, 3, 6, 7, 4, 5, 2, 0};
  for (int q = 0; q < 8; ++q) {
    EXPECT_EQ(sample_quality_name(static_cast<SampleQuality>(q)), names[q]);
    EXPECT_EQ(sample_quality_rank(static_cast<SampleQuality>(q)), ranks[q]);
  }
}

TEST(LiveJson, TickFloatsUseShortestFloatForm) {
  // Widening 105.3f to double first would print 105.30000305175781; the float's own shortest form
  // gives back the digits a person would write.
  EXPECT_EQ(float_json(105.3f).dump(), "105.3");
  EXPECT_EQ(float_json(0.1f).dump(), "0.1");
  EXPECT_EQ(float_json(200.0f).dump(), "200.0");
  EXPECT_TRUE(float_json(std::nanf("")).is_null());
  EXPECT_TRUE(float_json(std::numeric_limits<float>::infinity()).is_null());
  // A missing value and one that is not finite look the same to the page: both are null.
  EXPECT_TRUE(float_json(std::optional<float>()).is_null());

  RoastTick tick;
  tick.timestamp_ms = 9;
  tick.elapsed_seconds = 1.5f;
  tick.bt_c = 105.3f;
  tick.ror_c_per_min = 12.7f;
  tick.gas_pct = 40;
  tick.quality = SampleQuality::simulated;
  // Fields that were never set are written as null, not left out, so the page finds the same keys
  // in every tick. The rate of rise is a plain float and has no unset state.
  EXPECT_EQ(tick_to_json(tick).dump(),
            R"({"timestampMs":9,"elapsedSeconds":1.5,"btC":105.3,"etC":null,"inletC":null,"stackC":null,)"
            R"("drumC":null,"airC":null,"rorCPerMin":12.7,"gasPct":40,"fanPct":null,"drumRpm":null,)"
            R"("quality":"simulated"})");
}

TEST(LiveProcessing, MappingCompletesAndCalibratesReadings) {
  HardwareProfile profile = default_hardware_profile();
  profile.connector = ConnectorKind::tcp_socket;
  // Differs from the dialect a default profile gives a socket, which is "csv_line" in
  // ProtocolTypeByConnector, so the check below proves that the protocol name follows the
  // profile's setting.
  profile.network.stream_dialect = LineDialect::tc4_ascii;
  profile.manufacturer = "maker";
  profile.model = "m1";
  profile.register_map.controller_version = "fw2";
  profile.temp_unit = TempUnit::F;
  // Two entries claim t1 to show which one is used, and t2 has no metric to show that calibration
  // does not depend on a role. No entry names zz.
  profile.channels = {channel("t1", ChannelMetric::bt, 2.0, 1.0), channel("t1", ChannelMetric::et),
                      channel("t2", std::nullopt, 1.0, -3.0)};
  SampleBatch batch = {reading("t1", 10.0), reading("t2", 20.0), reading("zz", 30.0)};
  map_batch(batch, profile, protocol_type_for(profile));

  EXPECT_EQ(batch[0].metric, ChannelMetric::bt);  // first entry wins
  EXPECT_EQ(batch[0].channel_name, "Name t1");
  // Slope first, then offset: 10 × 2 + 1 = 21. The raw value keeps the 10 the device sent.
  EXPECT_EQ(batch[0].value, 21.0);
  EXPECT_EQ(batch[0].raw_value, 10.0);
  EXPECT_EQ(batch[0].protocol_type, "tc4_ascii");
  EXPECT_EQ(batch[0].manufacturer, "maker");
  EXPECT_EQ(batch[0].model, "m1");
  EXPECT_EQ(batch[0].firmware_version, "fw2");
  // Mapping only labels the unit. The value above is still the calibrated 21, not a converted one;
  // the change to Celsius happens when the tick is built.
  EXPECT_EQ(batch[0].unit, TempUnit::F);
  EXPECT_EQ(batch[1].metric, ChannelMetric::custom);  // no role, still renamed and calibrated
  EXPECT_EQ(batch[1].channel_name, "Name t2");
  EXPECT_EQ(batch[1].value, 17.0);
  EXPECT_EQ(batch[2].metric, ChannelMetric::custom);  // not in the table: untouched
  EXPECT_EQ(batch[2].channel_name, "zz");
  EXPECT_EQ(batch[2].value, 30.0);
}

TEST(LiveProcessing, SimulatorChannelsTakeNaturalRolesOnlyWithoutATable) {
  connectors::SimulatedConnector sim;
  // An unconnected simulator answers with an empty batch and no error, and the lookups by index
  // below would then have nothing to read.
  ASSERT_TRUE(sim.connect().ok());
  const SampleBatch readings = sim.read({}).value();

  // The built-in default profile: simulator, empty table. Its ticks carry every curve.
  const HardwareProfile builtin = default_hardware_profile();
  ASSERT_TRUE(builtin.channels.empty());
  // A copy, since mapping overwrites metrics in place and the same unmapped readings are needed
  // again for the tick and for the two other profiles.
  SampleBatch natural = readings;
  map_batch(natural, builtin, protocol_type_for(builtin));
  const ChannelMetric roles[] = {ChannelMetric::bt, ChannelMetric::et, ChannelMetric::gas, ChannelMetric::airflow};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(natural[i].metric, roles[i]) << natural[i].channel_id;
  const RoastTick tick = tick_of(readings, builtin);
  ASSERT_TRUE(tick.bt_c && tick.et_c && tick.gas_pct && tick.fan_pct);
  // The first read after connecting is second 1 of the curve, not second 0.
  EXPECT_NEAR(*tick.bt_c, connectors::SimulatedConnector::bean_curve(1), 0.01);
  EXPECT_NEAR(*tick.et_c, connectors::SimulatedConnector::exhaust_curve(1), 0.01);

  // Another transport with an empty table, or a simulator with a table of its own: no guessing.
  HardwareProfile other = builtin;
  other.connector = ConnectorKind::tcp_socket;
  HardwareProfile own_table = builtin;
  // This table gives "et" the bean role and says nothing of the other three channels. They must
  // stay custom, so a table of even one entry turns the natural roles off altogether.
  own_table.channels = {channel("et", ChannelMetric::bt)};
  for (const auto* profile : {&other, &own_table}) {
    SampleBatch batch = readings;
    map_batch(batch, *profile, "x");
    // Index 1 is left out because the "et" reading does get a role from the second profile's
    // table.
    EXPECT_EQ(batch[0].metric, ChannelMetric::custom);
    EXPECT_EQ(batch[2].metric, ChannelMetric::custom);
    EXPECT_EQ(batch[3].metric, ChannelMetric::custom);
  }
}

TEST(LiveProcessing, ProtocolTypeByConnector) {
  HardwareProfile p = default_hardware_profile();
  // Only the connector changes from case to case, so the serial and socket rows show the default
  // dialects rather than fixed names. A PLC gateway shares its name with Modbus TCP, and the web
  // socket's is written without an underscore.
  const std::pair<ConnectorKind, const char*> cases[] = {
      {ConnectorKind::simulated, "simulated"},   {ConnectorKind::usb_serial, "tc4_ascii"},
      {ConnectorKind::generic_vendor, "tc4_ascii"}, {ConnectorKind::modbus_rtu, "modbus_rtu"},
      {ConnectorKind::modbus_tcp, "modbus_tcp"}, {ConnectorKind::plc_gateway, "modbus_tcp"},
      {ConnectorKind::tcp_socket, "csv_line"},   {ConnectorKind::udp, "csv_line"},
      {ConnectorKind::http_polling, "json"},     {ConnectorKind::web_socket, "websocket"},
      {ConnectorKind::mqtt, "mqtt"},             {ConnectorKind::ble_gatt, "ble_gatt"},
      {ConnectorKind::phidget, "phidget"}};
  for (auto [kind, name] : cases) {
    p.connector = kind;
    EXPECT_EQ(protocol_type_for(p), name);
  }
}

TEST(LiveProcessing, TickTable) {
  const auto profile = mapped_profile();
  struct Case {
    const char* what;
    SampleBatch batch;
    std::function<void(const RoastTick&)> check;
  };
  // Each case runs on a builder of its own through tick_of, so the order of the cases does not
  // matter. Ids are metric names here, so reading("gas", ...) is a reading with the gas role.
  const Case cases[] = {
      {"every field from its first reading",
       {reading("bt", 180.5), reading("bt", 1.0), reading("et", 200.0), reading("exhaust", 150.0),
        reading("ambient", 22.0), reading("gas", 55.9), reading("airflow", 30.2)},
       [](const RoastTick& t) {
         // The second bean reading, 1.0, is ignored: a later duplicate neither replaces the first
         // nor is averaged with it.
         EXPECT_FLOAT_EQ(*t.bt_c, 180.5f);
         EXPECT_FLOAT_EQ(*t.et_c, 200.0f);
         EXPECT_FLOAT_EQ(*t.stack_c, 150.0f);
         EXPECT_FLOAT_EQ(*t.air_c, 22.0f);
         // Percentages are cut, not rounded: 55.9 becomes 55.
         EXPECT_EQ(*t.gas_pct, 55);
         EXPECT_EQ(*t.fan_pct, 30);
         EXPECT_FALSE(t.inlet_c || t.drum_c || t.drum_rpm);
         EXPECT_FLOAT_EQ(t.elapsed_seconds, 3.0f);
         EXPECT_EQ(t.timestamp_ms, 1234u);
       }},
      {"no bean temperature: null and no rate of rise",
       {reading("et", 200.0)},
       [](const RoastTick& t) {
         EXPECT_FALSE(t.bt_c);
         // Zero stands for "no rate known" here, because this field cannot be empty as the
         // temperatures can.
         EXPECT_EQ(t.ror_c_per_min, 0.0f);
         EXPECT_FALSE(t.gas_pct);
       }},
      {"inlet from ibts before inlet",
       {reading("inlet", 300.0), reading("ibts", 310.0)},
       [](const RoastTick& t) { EXPECT_FLOAT_EQ(*t.inlet_c, 310.0f); }},
      {"inlet alone", {reading("inlet", 300.0)}, [](const RoastTick& t) { EXPECT_FLOAT_EQ(*t.inlet_c, 300.0f); }},
      {"drum below 100 rpm is only a temperature",
       {reading("drum", 60.0)},
       [](const RoastTick& t) {
         // One drum channel may report heat or speed, and the number decides: 60 is taken as a
         // temperature alone, 150 as both. The speed is capped at 65535, the most an unsigned
         // 16-bit number holds.
         EXPECT_FLOAT_EQ(*t.drum_c, 60.0f);
         EXPECT_FALSE(t.drum_rpm);
       }},
      {"drum above 100 is also a speed, capped",
       {reading("drum", 150.0)},
       [](const RoastTick& t) {
         EXPECT_FLOAT_EQ(*t.drum_c, 150.0f);
         EXPECT_EQ(*t.drum_rpm, 150);
       }},
      {"only the first drum reading counts for speed",
       {reading("drum", 60.0), reading("drum", 150.0)},
       [](const RoastTick& t) { EXPECT_FALSE(t.drum_rpm); }},
      {"huge drum speed capped", {reading("drum", 1e9)}, [](const RoastTick& t) { EXPECT_EQ(*t.drum_rpm, 65535); }},
      {"gas clamped high, power when no gas",
       {reading("gas", 150.0), reading("power", 20.0)},
       [](const RoastTick& t) { EXPECT_EQ(*t.gas_pct, 100); }},
      {"power stands in for gas", {reading("power", 20.7)}, [](const RoastTick& t) { EXPECT_EQ(*t.gas_pct, 20); }},
      {"gas below zero and not a number",
       {reading("gas", -5.0), reading("airflow", std::nan(""))},
       [](const RoastTick& t) {
         // A gas reading that is present but out of range is clamped, here from -5 to 0 and in an
         // earlier case from 150 to 100; it does not make way for the power reading. An airflow
         // that is not a number also gives 0 rather than an empty field.
         EXPECT_EQ(*t.gas_pct, 0);
         EXPECT_EQ(*t.fan_pct, 0);
       }},
      {"a device rate of rise is taken as it is",
       {reading("bt", 100.0), reading("ror", 18.0)},
       [](const RoastTick& t) { EXPECT_FLOAT_EQ(t.ror_c_per_min, 18.0f); }},
      {"all simulated", {reading("bt", 1, SampleQuality::simulated), reading("gas", 1, SampleQuality::simulated)},
       [](const RoastTick& t) { EXPECT_EQ(t.quality, SampleQuality::simulated); }},
      {"only temperatures decide the quality",
       {reading("bt", 1, SampleQuality::ok), reading("airflow", 1, SampleQuality::error)},
       [](const RoastTick& t) { EXPECT_EQ(t.quality, SampleQuality::ok); }},
      {"without temperatures every reading counts",
       {reading("airflow", 1, SampleQuality::error), reading("gas", 1, SampleQuality::stale)},
       [](const RoastTick& t) { EXPECT_EQ(t.quality, SampleQuality::error); }},
      {"worst temperature quality",
       {reading("bt", 1, SampleQuality::degraded), reading("et", 1, SampleQuality::disconnected),
        reading("drum", 1, SampleQuality::timeout)},
       [](const RoastTick& t) { EXPECT_EQ(t.quality, SampleQuality::disconnected); }},
      {"a reading not in the channel table does not feed the tick",
       {reading("t9", 190.0)},
       [](const RoastTick& t) {
         // With no entry in the table the reading stays custom, and no tick field is fed by that
         // metric, however much 190 looks like a bean temperature.
         EXPECT_FALSE(t.bt_c);
         EXPECT_FALSE(t.et_c);
       }},
  };
  for (const auto& c : cases) {
    // Adds the case's description to any failure inside its check, which would otherwise show only
    // the line of the lambda.
    SCOPED_TRACE(c.what);
    c.check(tick_of(c.batch, profile));
  }
}

TEST(LiveProcessing, FahrenheitConvertedButDeviceRateOfRiseNot) {
  auto profile = mapped_profile();
  profile.temp_unit = TempUnit::F;
  const auto tick = tick_of({reading("bt", 392.0), reading("ror", 18.0)}, profile);
  // (392 - 32) × 5 / 9 = 200. The device's own rate passes through as 18; scaled like a
  // temperature difference it would read 10.
  EXPECT_FLOAT_EQ(*tick.bt_c, 200.0f);
  EXPECT_FLOAT_EQ(tick.ror_c_per_min, 18.0f);
}

TEST(LiveProcessing, SmoothingAndRateOfRiseAcrossTicks) {
  auto profile = mapped_profile();
  profile.signal.smoothing = 0.5;
  TickBuilder smoothing(profile.signal);
  SampleBatch first = {reading("bt", 100.0)}, second = {reading("bt", 110.0)};
  map_batch(first, profile, "x");
  map_batch(second, profile, "x");
  // With nothing remembered yet, the first value passes unsmoothed. The next is halfway between
  // the memory and the new reading: 0.5 × 100 + 0.5 × 110 = 105.
  EXPECT_FLOAT_EQ(*smoothing.build(first, 1s, 0).bt_c, 100.0f);
  EXPECT_FLOAT_EQ(*smoothing.build(second, 2s, 0).bt_c, 105.0f);

  // Smoothing is off so that the rise is exact: one degree a second is 60 a minute. The first tick
  // has no earlier point to compare with and reports 0.
  profile.signal.smoothing = 0.0;
  TickBuilder rising(profile.signal);
  for (int second_no = 0; second_no < 5; ++second_no) {
    SampleBatch batch = {reading("bt", 100.0 + second_no)};
    map_batch(batch, profile, "x");
    const auto tick = rising.build(batch, std::chrono::seconds(second_no), 0);
    EXPECT_FLOAT_EQ(tick.ror_c_per_min, second_no == 0 ? 0.0f : 60.0f) << second_no;
  }

  // A reading that is not a number neither poisons the smoothing memory nor the window.
  profile.signal.smoothing = 0.5;
  TickBuilder glitch(profile.signal);
  SampleBatch a = {reading("bt", 100.0)}, bad = {reading("bt", std::nan(""))}, b = {reading("bt", 110.0)};
  for (auto* batch : {&a, &bad, &b}) map_batch(*batch, profile, "x");
  glitch.build(a, 1s, 0);
  // The tick itself still shows the bad value, and float_json turns a NaN into null. The next tick
  // is smoothed against the 100 from before it, giving 105 again.
  EXPECT_TRUE(std::isnan(*glitch.build(bad, 2s, 0).bt_c));
  const auto after = glitch.build(b, 3s, 0);
  EXPECT_FLOAT_EQ(*after.bt_c, 105.0f);
  EXPECT_TRUE(std::isfinite(after.ror_c_per_min));
}

TEST(SimulatedConnector, CurveValuesAndReconnect) {
  connectors::SimulatedConnector sim;
  EXPECT_EQ(sim.last_raw(), "SIM t=0s bt=200.0 et=150.0");
  auto before = sim.read({});
  ASSERT_TRUE(before.ok());
  EXPECT_TRUE(before->empty());  // not connected: nothing, and time stands still

  ASSERT_TRUE(sim.connect().ok());
  auto first = sim.read({});
  ASSERT_TRUE(first.ok());
  ASSERT_EQ(first->size(), 4u);
  const char* ids[] = {"bt", "et", "gas", "fan"};
  const char* names[] = {"Bean Temp", "Exhaust Temp", "Gas", "Airflow"};
  for (int i = 0; i < 4; ++i) {
    const auto& s = (*first)[i];
    EXPECT_EQ(s.channel_id, ids[i]);
    EXPECT_EQ(s.channel_name, names[i]);
    EXPECT_EQ(s.device_id, "sim:roaster");
    EXPECT_EQ(s.connector_type, "simulated");
    EXPECT_EQ(s.machine_profile, "simulator");
    EXPECT_EQ(s.quality, SampleQuality::simulated);
    // All four readings of one read share a sequence number: it counts reads, not channels, and
    // starts at 0 although the curve is already at second 1.
    EXPECT_EQ(s.sequence_number, 0u);
  }
  EXPECT_DOUBLE_EQ((*first)[0].value, 200.0);
  EXPECT_NEAR((*first)[1].value, 151.01, 0.01);
  EXPECT_NEAR((*first)[2].value, 74.95, 1e-9);
  EXPECT_NEAR((*first)[3].value, 40.03, 1e-9);
  EXPECT_EQ(sim.last_raw(), "SIM t=1s bt=200.0 et=151.0");

  // A preheated drum holds still until the charge; then the bean probe falls fast as the beans
  // bury it, and ever slower towards the turning point.
  using connectors::SimulatedConnector;
  const int charge = static_cast<int>(SimulatedConnector::kChargeSeconds);
  // The second of the charge itself still holds 200; the fall shows from the next one.
  for (int t = 0; t <= charge; ++t) EXPECT_DOUBLE_EQ(SimulatedConnector::bean_curve(t), 200.0) << "at " << t << " s";
  // The fall eases off: nearly 11 degrees in the first second, then about 8 a second over the next
  // three.
  EXPECT_NEAR(SimulatedConnector::bean_curve(charge + 1), 189.24, 0.01);
  EXPECT_NEAR(SimulatedConnector::bean_curve(charge + 4), 164.87, 0.01);

  // Second 1 was read above, so this loop leaves the simulator at charge + 89 and the next read
  // lands on the turn at charge + 90. Changing its bounds shifts the sequence numbers expected
  // below.
  for (int t = 2; t < charge + 90; ++t) ASSERT_TRUE(sim.read({}).ok());
  EXPECT_NEAR(SimulatedConnector::bean_curve(charge + 89), 89.33, 0.01);
  // The turn, 90 s after the charge, goes on from where the fall got to: a step there would spike
  // the rate of rise of the one device every new user tries first.
  auto at_turn = sim.read({});
  // From 89.33 a second earlier to 89.20 here and 89.38 a second later: the curve changes
  // direction in steps of less than 0.2 degrees.
  EXPECT_NEAR((*at_turn)[0].value, 89.20, 0.01);
  EXPECT_EQ((*at_turn)[0].sequence_number, static_cast<std::uint64_t>(charge + 89));
  auto after_turn = sim.read({});
  EXPECT_NEAR((*after_turn)[0].value, 89.38, 0.01);
  const int drop = charge + static_cast<int>(SimulatedConnector::kRoastSeconds);
  // Starts 15 s after the charge because the first seconds fall faster than the limit, and ends
  // before the drop, where a steep fall is wanted. The turn and the levelling off at 245 both lie
  // inside.
  for (int t = charge + 15; t < drop; ++t) {
    const double step = SimulatedConnector::bean_curve(t + 1) - SimulatedConnector::bean_curve(t);
    EXPECT_LT(std::abs(step), 3.0) << "at " << t << " s";
  }

  EXPECT_NEAR(SimulatedConnector::bean_curve(600), 206.65, 0.01);
  EXPECT_NEAR(SimulatedConnector::exhaust_curve(600), 222.00, 0.01);
  // The climb ends at 707 s, and the bean value then stays at 245 until the drop.
  EXPECT_NEAR(SimulatedConnector::bean_curve(706), 244.93, 0.01);
  EXPECT_DOUBLE_EQ(SimulatedConnector::bean_curve(707), 245.0);
  EXPECT_DOUBLE_EQ(SimulatedConnector::bean_curve(drop), 245.0);

  // The drop: the probe falls back to the drum's heat, at least 3 °C a second for several seconds,
  // then holds the preheat still until the next batch is charged.
  for (int t = drop; t < drop + 4; ++t) {
    const double step = SimulatedConnector::bean_curve(t + 1) - SimulatedConnector::bean_curve(t);
    EXPECT_LE(step, -3.0) << "at " << t << " s";
  }
  // A batch is measured from one charge to the next, so this is the second charge, and the preheat
  // must last up to and including it.
  const int next_charge = charge + static_cast<int>(SimulatedConnector::kBatchSeconds);
  // The tolerance allows for a fall that closes in on 200 without having to land on it exactly.
  for (int t = drop + 30; t <= next_charge; ++t) EXPECT_NEAR(SimulatedConnector::bean_curve(t), 200.0, 0.05) << "at " << t << " s";
  // Every later batch is charged and roasted as the first, so each roast started on it gets a charge.
  for (int batch = 1; batch <= 3; ++batch) {
    // Compares every fifth second with the first batch, which covers the fall, the roast, the drop
    // and the preheat without testing each second.
    for (int s = 0; s < static_cast<int>(SimulatedConnector::kBatchSeconds); s += 5) {
      EXPECT_NEAR(SimulatedConnector::bean_curve(charge + batch * SimulatedConnector::kBatchSeconds + s),
                  SimulatedConnector::bean_curve(charge + s), 1e-6)
          << "batch " << batch << ", " << s << " s after its charge";
    }
  }
  EXPECT_DOUBLE_EQ(SimulatedConnector::exhaust_curve(2250), 255.0);
  EXPECT_DOUBLE_EQ(SimulatedConnector::gas_curve(1100), 20.0);
  EXPECT_DOUBLE_EQ(SimulatedConnector::airflow_curve(3000), 100.0);

  // Reconnecting restarts the curve; sequence numbers keep counting.
  sim.disconnect();
  EXPECT_TRUE(sim.read({})->empty());
  ASSERT_TRUE(sim.connect().ok());
  auto again = sim.read({});
  EXPECT_DOUBLE_EQ((*again)[0].value, 200.0);
  EXPECT_EQ(sim.last_raw(), "SIM t=1s bt=200.0 et=151.0");
  // The reads so far number 1 + (charge + 88) + 2 = charge + 91, counted from 0, so this one is
  // charge + 91. The empty read while disconnected used up no number.
  EXPECT_EQ((*again)[0].sequence_number, static_cast<std::uint64_t>(charge + 91));
}

TEST(SimulatedConnector, DescribeAndDiscover) {
  auto connector = create_connector(default_hardware_profile());
  EXPECT_EQ(connector->kind(), ConnectorKind::simulated);
  // Neither describe nor discover needs a connection, so a device can be listed before a session
  // is started on it.
  const auto info = connector->describe();
  EXPECT_EQ(info.channels, (std::vector<std::string>{"bt", "et", "gas", "fan"}));
  EXPECT_EQ(info.transport, "simulated");
  EXPECT_TRUE(info.supports_discovery && info.available);
  EXPECT_FALSE(info.uses_serial_port || info.supports_registers);
  auto devices = connector->discover();
  ASSERT_TRUE(devices.ok());
  ASSERT_EQ(devices->size(), 1u);
  // The raw identifiers are all null because no hardware lies behind this device, yet each key is
  // still written. The id is the same "sim:roaster" that the simulator's readings carry as their
  // device id.
  EXPECT_EQ(discovery::device_to_json(devices->front()).dump(),
            R"({"id":"sim:roaster","channel":"usb_serial","confidence":"known","displayName":"Built-in roast simulator",)"
            R"("fingerprintId":"simulator","raw":{"serialPort":null,"usbVid":null,"usbPid":null,)"
            R"("usbManufacturer":null,"usbProduct":null,"usbSerialNumber":null,"bleName":null,"bleAddress":null,)"
            R"("tcpHost":null,"tcpPort":null,"phidgetDeviceId":null,"phidgetSerial":null},)"
            R"("suggestedProtocol":"simulated"})");
}

TEST(ConnectorFactory, BluetoothIsADisabledPlaceholder) {
  auto profile = default_hardware_profile();
  profile.connector = ConnectorKind::ble_gatt;
  // The factory returns a usable object even for a transport this build lacks, so callers learn of
  // it from the available flag or from a missing_driver error instead of having to handle a null
  // pointer.
  auto connector = create_connector(profile);
  EXPECT_EQ(connector->kind(), ConnectorKind::ble_gatt);
  const auto info = connector->describe();
  EXPECT_FALSE(info.available || info.supports_discovery || info.uses_serial_port || info.supports_registers);
  EXPECT_TRUE(info.channels.empty());
  EXPECT_EQ(info.transport, "ble_gatt");
  auto connected = connector->connect();
  ASSERT_FALSE(connected.ok());
  EXPECT_EQ(connected.error().text(), "[missing_driver] ble_gatt transport is not enabled in this build");
  auto read = connector->read({});
  ASSERT_FALSE(read.ok());
  EXPECT_EQ(read.error().text(), "[missing_driver] ble_gatt unavailable");
  EXPECT_FALSE(connector->last_raw());
  auto devices = connector->discover();
  // Discovery succeeds with an empty list where connect and read fail: a search that includes this
  // transport finds nothing there, which is not an error.
  ASSERT_TRUE(devices.ok());
  EXPECT_TRUE(devices->empty());
}

}  // namespace
}  // namespace quillmor::hardware
