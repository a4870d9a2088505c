/*
 * Describes the coffee_profiles table as data, with no logic of its own, in the SyncedTable form
 * that the cuppings also use. Each column gives its name, how it is listed, and the kinds of value
 * expected from the cloud and from the page's form, in that order. The last three columns may be
 * any JSON from the cloud but are text from the form.
 */
#include "records/coffee_profiles.hpp"

#include <array>

namespace quillmor::records {
namespace {

using K = FieldKind;
using L = ListedAs;

// The cloud sends whole seconds and agtron numbers as integers; the page's form may send any number.
constexpr std::array<SyncedColumn, 14> kProfileColumns{{
    {"name", L::text, K::text, K::text, true},
    {"description", L::text, K::text, K::text},
    {"is_active", L::boolean, K::boolean, K::boolean, false, true, true},
    {"default_green_weight", L::real, K::number, K::number},
    {"target_charge_temperature", L::real, K::number, K::number},
    {"target_drop_temperature", L::real, K::number, K::number},
    {"target_development_time_seconds", L::integer, K::integer, K::num_or_null},
    {"target_first_crack_time_seconds", L::integer, K::integer, K::num_or_null},
    {"target_loss_percent", L::real, K::number, K::number},
    {"target_agtron_whole", L::integer, K::integer, K::num_or_null},
    {"target_agtron_ground", L::integer, K::integer, K::num_or_null},
    {"compatible_roaster_ids", L::text, K::any_json, K::text},
    {"curve_points", L::text, K::any_json, K::text},
    {"machine_settings", L::text, K::any_json, K::text},
}};

}  // namespace

// The members must stay in the order SyncedTable declares them, as designated initialisers
// require. NOCASE ignores ASCII case in the listing, so "brazil" comes before "Colombia", which
// plain byte order would put first.
const SyncedTable kCoffeeProfiles{
    .table = "coffee_profiles",
    .columns = kProfileColumns,
    .list_order = "name COLLATE NOCASE",
    .cloud_row_type = "CloudCoffeeProfileRow",
    .local_input_type = "LocalCoffeeProfile",
    .upsert_event = "coffee_profile.upsert",
    .list_prepare_phrase = "preparing coffee_profiles list",
    .list_first_step_phrase = "running coffee_profiles list",
    .list_row_phrase = "mapping coffee_profile row",
    .lookup_phrase = "looking up profile by cloud id",
    .update_phrase = "updating coffee profile",
    .insert_phrase = "inserting coffee profile",
    .local_insert_phrase = "inserting local coffee profile",
};

}  // namespace quillmor::records
