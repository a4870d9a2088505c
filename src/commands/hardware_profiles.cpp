#include "commands/hardware_profiles.hpp"

#include "hardware/profile/presets.hpp"
#include "hardware/profile/profile_args.hpp"
#include "hardware/profile/profile_json_reader.hpp"
#include "hardware/profile/profile_json_writer.hpp"
#include "hardware/profile/profile_secrets.hpp"
#include "hardware/profile/profile_value.hpp"
#include "lib/args.hpp"

namespace quillmor::commands {

void register_hardware_profile_commands(CommandTable& table) {
  // Reads a profile text the way an imported file is read; answers the profile with every default
  // filled in and unknown keys gone, or the reader's message with its position.
  table.add("hardware_profile_validate", CommandClass::async, [](Call& call) -> Result<Value> {
    const auto text = arg<std::string>(call, "json");
    auto profile = hardware::read_hardware_profile_json(text);
    if (!profile) return Error("invalid profile JSON: " + profile.error().display());
    return hardware::hardware_profile_result(*profile);
  });

  // The text of an export file. It never carries a secret: the token is emptied and credential
  // headers and URL passwords are replaced before writing.
  table.add("hardware_profile_export", CommandClass::async, [](Call& call) -> Result<Value> {
    const auto profile = hardware::profile_arg(call, "profile");
    return Value(hardware::write_hardware_profile_pretty_json(hardware::without_secrets(profile)));
  });

  table.add("hardware_presets", CommandClass::async, [](Call&) -> Result<Value> {
    Value presets = Value::array();
    for (const auto& preset : hardware::builtin_preset_catalogue()) {
      presets.push_back(hardware::hardware_profile_result(preset));
    }
    return presets;
  });
}

}  // namespace quillmor::commands
