#pragma once

#include <string>
#include <utility>
#include <vector>

#include "hardware/profile/profile.hpp"

namespace quillmor::hardware {

// The 57 built-in profiles the profile editor offers as starting points, in catalogue order: the
// simulator, seven transport templates, five Loring scaffolds, then the other makers' scaffolds.
std::vector<HardwareProfile> builtin_preset_catalogue();

// One Loring scaffold: Modbus TCP without an address or register map.
HardwareProfile build_loring_scaffold(const std::string& model_key, const std::string& name,
                                      const std::string& machine);

// One scaffold per (model key, display name) pair of a maker, in the order given.
std::vector<HardwareProfile> build_maker_presets(const std::string& maker_key,
                                                 const std::vector<std::pair<std::string, std::string>>& models);

}  // namespace quillmor::hardware
