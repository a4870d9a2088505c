/*
 * Describes the cuppings table as data for the synced record code: its columns with the value
 * kinds expected from each side, its listing order, and the names and error phrases that go with
 * it.
 */
#include "records/cuppings.hpp"

#include <array>

namespace quillmor::records {
namespace {

using K = FieldKind;
using L = ListedAs;

// Score columns share one shape, a real number from either side. total_score is one of them, so it
// is stored as given and not added up here.
constexpr SyncedColumn score(const char* name) { return {name, L::real, K::number, K::number}; }

// The size must match the rows: one row too many does not compile, but a size left too large would
// add empty columns at the end.
constexpr std::array<SyncedColumn, 24> kCuppingColumns{{
    {"roast_schedule_id", L::integer, K::integer, K::integer},
    // Which local schedule was cupped; the cloud never sends it.
    {"schedule_local_uuid", L::text, K::text, K::text, false, false},
    {"bean_id", L::integer, K::integer, K::integer},
    {"cupper_user_id", L::integer, K::integer, K::integer},
    {"coffee_name_snapshot", L::text, K::text, K::text},
    {"cupper_name_snapshot", L::text, K::text, K::text},
    {"roast_label_snapshot", L::text, K::text, K::text},
    {"cupping_date", L::text, K::text, K::text},
    {"brew_method", L::text, K::text, K::text},
    score("fragrance_aroma"),
    score("flavor"),
    score("aftertaste"),
    score("acidity"),
    score("body"),
    score("balance"),
    score("uniformity"),
    score("clean_cup"),
    score("sweetness"),
    score("overall"),
    score("total_score"),
    {"defect_taints", L::integer, K::integer, K::integer},
    {"defect_faults", L::integer, K::integer, K::integer},
    {"notes", L::text, K::text, K::text},
    {"flavor_descriptors", L::text, K::any_json, K::text},
}};

}  // namespace

// SQLite sorts NULL lowest, so in this descending order cuppings without a date come last, as do
// those without an id within one date.
const SyncedTable kCuppings{
    .table = "cuppings",
    .columns = kCuppingColumns,
    .list_order = "cupping_date DESC, id DESC",
    .cloud_row_type = "CloudCuppingRow",
    .local_input_type = "LocalCupping",
    .upsert_event = "cupping.upsert",
    .list_prepare_phrase = "preparing cuppings list",
    .list_first_step_phrase = "mapping cupping row",
    .list_row_phrase = "mapping cupping row",
    .lookup_phrase = "looking up cupping by cloud id",
    .update_phrase = "updating cupping",
    .insert_phrase = "inserting cupping",
    .local_insert_phrase = "inserting local cupping",
};

}  // namespace quillmor::records
