/*
 * Builds the list of ready-made hardware profiles. Each one starts as a copy of the default
 * profile and is then overridden in layers: template_preset sets the identity and connector,
 * modbus_scaffold adds what the machine scaffolds share, and the callers fill in the rest.
 * builtin_preset_catalogue joins the default profile, the generic templates, the Loring scaffolds
 * and the scaffolds from the maker table, in that order.
 */
#include "hardware/profile/presets.hpp"

namespace quillmor::hardware {
namespace {

// Gives preset channels the same 0.0 and 1.0, so callers choose only the id, name, metric and
// probe.
ChannelMap channel(std::string id, std::string name, ChannelMetric metric, ProbeType probe) {
  return ChannelMap{std::move(id), std::move(name), metric, 0.0, 1.0, probe};
}

// A field that neither this function nor its caller sets keeps the value from
// default_hardware_profile(), so a change to that default reaches the presets built here as well.
HardwareProfile template_preset(std::string id, std::string name, std::string machine, ConnectorKind connector) {
  HardwareProfile p = default_hardware_profile();
  p.id = std::move(id);
  p.name = std::move(name);
  p.machine = std::move(machine);
  p.connector = connector;
  return p;
}

// Scaffolds name a machine but cannot connect until the user enters its address and a map.
HardwareProfile modbus_scaffold(std::string id, std::string name, std::string machine, std::string manufacturer) {
  HardwareProfile p = template_preset(std::move(id), std::move(name), std::move(machine), ConnectorKind::modbus_tcp);
  p.manufacturer = std::move(manufacturer);
  p.timeout_ms = 2000;
  // Cleared so that a host from the default profile cannot pass for the machine's own address.
  p.modbus.tcp_host.clear();
  return p;
}

std::vector<HardwareProfile> generic_templates() {
  std::vector<HardwareProfile> out;

  auto tc4 = template_preset("preset:tc4_artisan", "TC4 / Arduino (Artisan-style)", "Generic TC4 ASCII board",
                             ConnectorKind::usb_serial);
  // The ids must match those Tc4Parser gives its channels. Bean temperature is taken from ch2 and
  // exhaust from ch1, so the order here is not the order on the wire. The dialect is not set, so
  // it is the default profile's.
  tc4.channels = {channel("ch2", "Channel 2", ChannelMetric::bt, ProbeType::k),
                  channel("ch1", "Channel 1", ChannelMetric::et, ProbeType::k)};
  out.push_back(std::move(tc4));

  auto csv = template_preset("preset:csv_serial", "Generic CSV serial logger", "Generic line-based serial",
                             ConnectorKind::usb_serial);
  csv.serial.baud_rate = 9600;
  // This makes select_line_parser return the CSV parser, whose channels are called "col0", "col1"
  // and so on. Which column holds which probe depends on the logger, so no channel map is set
  // here.
  csv.serial.dialect = LineDialect::csv_line;
  out.push_back(std::move(csv));

  auto modbus_tcp = template_preset("preset:modbus_tcp", "MODBUS TCP roaster (template)", "Generic MODBUS TCP gateway",
                                    ConnectorKind::modbus_tcp);
  // A float32 fills two 16-bit registers, so bt takes 0 and 1 and et starts at 2. The ids are
  // repeated in the channel list below, and a rename has to be made in both places.
  modbus_tcp.modbus.registers = {
      ModbusRegister{"bt", "Bean Temp", RegisterSpace::holding, 0, RegisterType::float32, 1.0, 0.0},
      ModbusRegister{"et", "Exhaust Temp", RegisterSpace::holding, 2, RegisterType::float32, 1.0, 0.0}};
  modbus_tcp.channels = {channel("bt", "Bean Temp", ChannelMetric::bt, ProbeType::vendor),
                         channel("et", "Exhaust Temp", ChannelMetric::et, ProbeType::vendor)};
  out.push_back(std::move(modbus_tcp));

  auto modbus_rtu = template_preset("preset:modbus_rtu", "MODBUS RTU (USB-RS485, template)",
                                    "Generic MODBUS RTU device", ConnectorKind::modbus_rtu);
  // Only the line speed is overridden; unlike the TCP template, this one sets no registers or
  // channels of its own.
  modbus_rtu.serial.baud_rate = 9600;
  out.push_back(std::move(modbus_rtu));

  auto tcp_line = template_preset("preset:tcp_line", "Networked controller (TCP line stream)",
                                  "ESP32 / generic TCP line device", ConnectorKind::tcp_socket);
  tcp_line.network.host = "192.168.1.50";
  out.push_back(std::move(tcp_line));

  auto http = template_preset("preset:http_json", "HTTP/REST JSON endpoint (template)",
                              "Generic REST telemetry endpoint", ConnectorKind::http_polling);
  http.network.url = "http://roaster.local/api/live";
  // The ids bt and et come back in the channel list below, so the two lists must be changed
  // together.
  http.network.json_map = {JsonFieldMap{"bt", "Bean Temp", "data.bt"}, JsonFieldMap{"et", "Exhaust Temp", "data.et"}};
  http.channels = {channel("bt", "Bean Temp", ChannelMetric::bt, ProbeType::vendor),
                   channel("et", "Exhaust Temp", ChannelMetric::et, ProbeType::vendor)};
  out.push_back(std::move(http));

  auto phidget = template_preset("preset:phidget", "Phidget thermocouple interface", "Phidget 1048 / TMP1101 / VINT",
                                 ConnectorKind::phidget);
  // The two entries differ only in their id and in the fifth value, 0 or 1. The same ids appear in
  // the channel list below, which makes the first one bean temperature and the second one exhaust.
  phidget.phidget.channels = {PhidgetChannelCfg{"phidget:0", 0, -1, false, 0, ProbeType::k, 256},
                              PhidgetChannelCfg{"phidget:1", 0, -1, false, 1, ProbeType::k, 256}};
  phidget.channels = {channel("phidget:0", "Phidget ch0", ChannelMetric::bt, ProbeType::k),
                      channel("phidget:1", "Phidget ch1", ChannelMetric::et, ProbeType::k)};
  out.push_back(std::move(phidget));

  return out;
}

// One maker's row: the key goes into the preset ids and the manufacturer field, and each pair
// holds a model key and its display name. Model keys must differ within a row, because maker key
// and model key together form the preset id.
struct MakerModels {
  // Points at a string literal, which lives as long as the program, so the row owns nothing here.
  const char* maker_key;
  std::vector<std::pair<std::string, std::string>> models;
};

const std::vector<MakerModels>& maker_table() {
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid. The order of the rows, and of the models in a row, is the order of the presets in the
  // catalogue.
  static const std::vector<MakerModels> table = {
      {"probat",
       {{"p05", "Probat P05"},
        {"p12", "Probat P12"},
        {"p25", "Probat P25"},
        {"p60", "Probat P60"},
        {"p120", "Probat P120"},
        {"custom", "Probat (Custom / Unknown model)"}}},
      {"giesen",
       {{"w1a", "Giesen W1A"},
        {"w6a", "Giesen W6A"},
        {"w15a", "Giesen W15A"},
        {"w30a", "Giesen W30A"},
        {"w45a", "Giesen W45A"},
        {"custom", "Giesen (Custom / Unknown model)"}}},
      {"diedrich",
       {{"ir1", "Diedrich IR-1"},
        {"ir3", "Diedrich IR-3"},
        {"ir5", "Diedrich IR-5"},
        {"ir12", "Diedrich IR-12"},
        {"ir24", "Diedrich IR-24"},
        {"custom", "Diedrich (Custom / Unknown model)"}}},
      {"stronghold",
       {{"s7pro", "Stronghold S7 Pro"}, {"s9pro", "Stronghold S9 Pro"}, {"custom", "Stronghold (Custom / Unknown model)"}}},
      {"toper",
       {{"tkmsx1", "Toper TKM-SX 1"},
        {"tkmsx3", "Toper TKM-SX 3"},
        {"tkmsx5", "Toper TKM-SX 5"},
        {"tkmsx10", "Toper TKM-SX 10"},
        {"custom", "Toper (Custom / Unknown model)"}}},
      {"millcity",
       {{"mc500", "Mill City MC-500"},
        {"mc1000", "Mill City MC-1000"},
        {"mc2000", "Mill City MC-2000"},
        {"custom", "Mill City (Custom / Unknown model)"}}},
      {"sanfranciscan",
       {{"sf1", "San Franciscan SF-1"},
        {"sf6", "San Franciscan SF-6"},
        {"sf25", "San Franciscan SF-25"},
        {"custom", "San Franciscan (Custom / Unknown model)"}}},
      {"joper",
       {{"jrd3", "Joper JRD-3"},
        {"jrd5", "Joper JRD-5"},
        {"jrd15", "Joper JRD-15"},
        {"custom", "Joper (Custom / Unknown model)"}}},
      {"brambati", {{"custom", "Brambati (Custom / PLC)"}}},
      {"petroncini",
       {{"tt5", "Petroncini TT5"}, {"tt15", "Petroncini TT15"}, {"custom", "Petroncini (Custom / Unknown model)"}}},
      {"neuhaus", {{"custom", "Neuhaus Neotec (Custom / PLC)"}}},
      {"imf", {{"custom", "IMF (Custom / PLC)"}}},
  };
  return table;
}

}  // namespace

// Takes the machine text apart from the name because they can differ: the custom entry is named
// "Loring (Custom / Unknown model)" but has the machine "Loring custom". The key "s7" gives the id
// "preset:loring_s7".
HardwareProfile build_loring_scaffold(const std::string& model_key, const std::string& name,
                                      const std::string& machine) {
  // The model key names the preset only; the Loring scaffolds leave `model` empty.
  HardwareProfile p = modbus_scaffold("preset:loring_" + model_key, name, machine, "loring");
  p.register_map.source =
      "Built-in scaffold. No register addresses are included \u2014 import a model-specific Loring map or run "
      "guided discovery. Not verified.";
  return p;
}

// Makes one scaffold per model, in the order given; an empty list gives an empty result. The pair
// "p05", "Probat P05" under "probat" becomes the id "preset:probat_p05", with the display name
// used both as name and as machine.
std::vector<HardwareProfile> build_maker_presets(const std::string& maker_key,
                                                 const std::vector<std::pair<std::string, std::string>>& models) {
  std::vector<HardwareProfile> out;
  out.reserve(models.size());
  for (const auto& [model_key, display_name] : models) {
    HardwareProfile p = modbus_scaffold("preset:" + maker_key + "_" + model_key, display_name, display_name, maker_key);
    // Set here because modbus_scaffold does not take the model key, which otherwise shows only
    // inside the id.
    p.model = model_key;
    p.register_map.source = "Built-in " + display_name +
                            " scaffold. No register addresses are included and the transport is a sensible default "
                            "\u2014 confirm the connection, then import a model-specific map or run guided discovery. "
                            "Not verified.";
    out.push_back(std::move(p));
  }
  return out;
}

std::vector<HardwareProfile> builtin_preset_catalogue() {
  std::vector<HardwareProfile> catalogue;
  // The sum of the parts: 1 default, 7 generic templates, 5 Loring scaffolds and 44 maker models.
  // It only saves reallocations, so a different total would still work, but it should follow when
  // presets are added or removed.
  catalogue.reserve(57);
  catalogue.push_back(default_hardware_profile());
  // The returned vector lives until the loop ends and belongs to nobody else, so its profiles can
  // be moved out instead of copied.
  for (auto& p : generic_templates()) catalogue.push_back(std::move(p));
  catalogue.push_back(build_loring_scaffold("s7", "Loring S7 Nighthawk", "Loring S7 Nighthawk"));
  catalogue.push_back(build_loring_scaffold("s15", "Loring S15 Falcon", "Loring S15 Falcon"));
  catalogue.push_back(build_loring_scaffold("s35", "Loring S35 Kestrel", "Loring S35 Kestrel"));
  catalogue.push_back(build_loring_scaffold("s70", "Loring S70 Peregrine", "Loring S70 Peregrine"));
  catalogue.push_back(build_loring_scaffold("custom", "Loring (Custom / Unknown model)", "Loring custom"));
  // Taken by const reference because the table is shared between calls; only the profiles built
  // from it are moved.
  for (const auto& maker : maker_table()) {
    for (auto& p : build_maker_presets(maker.maker_key, maker.models)) catalogue.push_back(std::move(p));
  }
  return catalogue;
}

}  // namespace quillmor::hardware
