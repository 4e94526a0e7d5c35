// How each table of the book travels between devices. The catalogue's tables
// are synced; every other table is named here as local to this device or as a
// group rebuilt from a synced parent, so a table added without a rule is caught
// by the walk over the book's tables in the tests.
#include <algorithm>

#include "db/base/sync/synced_tables.hpp"
#include "db/sync/sync.hpp"

namespace tavoro::db {
namespace {

constexpr TableRule local(std::string_view table) {
  return {table, TableTravel::Local, MergeRule::Columns, {}};
}

constexpr TableRule group(std::string_view table, std::string_view parent) {
  return {table, TableTravel::Group, MergeRule::Columns, parent};
}

constexpr TableRule kUnsynced[] = {
    // Each device keeps its own audit trail.
    local("audit_log"),
    // Sync's own bookkeeping of this device.
    local("sync_outbox"),
    local("sync_clock"),
    local("sync_heads"),
    local("sync_rejects"),
    local("sync_conflicts"),
    local("ext_quarantine"),
    // The till: PIN hashes, wrong-PIN counters and who is switched in never
    // leave the device that checks them.
    local("staff_pins"),
    local("pos_pin_guard"),
    local("pos_till_cashier"),
    // The fiscal station: its authority belongs to the copy of the book that
    // holds it, and the queue order is each device's own.
    local("etims_station"),
    local("etims_station_claims"),
    local("etims_sequence"),
    // Numbers each device hands out itself.
    local("stock_move_counter"),
    // Repeated-call digests of the records this device made; the records travel.
    local("external_ref_digests"),
    // Each device keeps the taint of its own assistant conversations.
    local("ai_thread_state"),
    // The names each person's contacts and employees go by for the assistant.
    local("ai_aliases"),
    // The assistant's proposals and receipts belong to the books that executed
    // them: sync never replays a decision.
    local("ai_changesets"),
    // Each person's assistant settings are private to this device.
    local("ai_prefs"),
    // Each item's quantity at each location, kept by triggers over the movements.
    group("stock_on_hand", "stock_moves"),
    // Lines rebuilt from the document's stored input.
    group("bill_lines", "bills"),
    group("purchase_order_lines", "purchase_orders"),
    // The journal's standing and totals, kept by triggers over the entries.
    group("entry_state", "entries"),
    // Each extension's install state, replayed from its install events.
    group("ext_installs", "ext_install_events"),
    // Recomputed from xr_records and xr_transitions whose claims stand.
    group("xr_derived", "xr_records"),
    // Derived from xr_records.input_json.
    group("xr_lines", "xr_records"),
    // Derived from record fields.
    group("xr_links", "xr_records"),
    // Derived from xr_records, rebuilt incrementally from changed rows after sync apply.
    group("xr_index", "xr_records"),
    group("journal_volume", "entries"),
    group("account_daily", "entry_lines"),
    group("account_daily_dims", "entry_lines"),
    group("account_month_end", "entry_lines"),
    group("account_month_end_dims", "entry_lines"),
    group("account_month_end_tags", "entry_lines"),
    group("account_combinations", "entry_lines"),
    group("untagged_entry_days", "entry_lines"),
};

struct MergeOf {
  std::string_view table;
  MergeRule merge;
};

constexpr MergeOf kMerges[] = {
    {"employees", MergeRule::EmployeeDocument},
    {"xr_records", MergeRule::RecordInput},
    {"budgets", MergeRule::BudgetGroup},
    {"reconciliations", MergeRule::ReconciliationGroup},
    {"dimensions", MergeRule::OneDefault},
    {"stock_moves", MergeRule::LocalStockBalance},
    {"etims_outbox", MergeRule::LocalQueueNumber},
    {"doc_claims", MergeRule::ClaimNode},
    {"bills", MergeRule::RebuiltLines},
    {"purchase_orders", MergeRule::RebuiltLines},
};

}  // namespace

std::optional<TableRule> table_rule(std::string_view table) {
  if (const SyncTable* synced = synced_table(table)) {
    TableRule rule{synced->name, TableTravel::Synced, MergeRule::Columns, {}};
    for (const MergeOf& merge : kMerges) {
      if (merge.table == table) rule.merge = merge.merge;
    }
    return rule;
  }
  const auto found = std::find_if(std::begin(kUnsynced), std::end(kUnsynced),
                                  [&](const TableRule& rule) { return rule.table == table; });
  if (found == std::end(kUnsynced)) return std::nullopt;
  return *found;
}

std::span<const TableRule> unsynced_table_rules() {
  return kUnsynced;
}

}  // namespace tavoro::db
