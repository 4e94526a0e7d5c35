// The table of command bodies and the guard every body runs under.
#include "desktop/etims_station/etims_commands.hpp"

#include <array>
#include <utility>

#include "desktop/etims_station/command_bodies.hpp"

namespace tavoro::desktop::etims {

namespace {

// Maps command names to their bodies and runs the chosen body under one guard. The table is the
// only list: the published names are derived from it at compile time, and run_etims_command
// searches the same rows. A call therefore ends in the body's own reply or in a storage error, and
// no exception from a body reaches the caller.
struct CommandEntry {
  std::string_view name;
  EtimsCommandBodyFn body;
};

// The size is written by hand. A row too many does not compile, but a size larger than the rows
// would leave entries with an empty name and a null body.
constexpr std::array<CommandEntry, 31> kCommands{{
    {"etims_status", etims_status_task},
    {"etims_setup", etims_setup_task},
    {"etims_station_proof", etims_station_proof_task},
    {"etims_cloud_issue", etims_cloud_issue_task},
    {"etims_cloud_receipt", etims_cloud_receipt_task},
    {"etims_issue", etims_issue_task},
    {"etims_receipt", etims_receipt_task},
    {"etims_outbox", etims_outbox_task},
    {"etims_retry", etims_retry_task},
    {"etims_reconcile", etims_reconcile_task},
    {"etims_z_report", etims_z_report_task},
    {"etims_z_reports", etims_z_reports_task},
    {"etims_x_report", etims_x_report_task},
    {"etims_plu_report", etims_plu_report_task},
    {"etims_journal", etims_journal_task},
    {"etims_codes", etims_codes_task},
    {"etims_register_item", etims_register_item_task},
    {"etims_stock_move", etims_stock_move_task},
    {"etims_purchases", etims_purchases_task},
    {"etims_accept_purchase", etims_accept_purchase_task},
    {"etims_imports", etims_imports_task},
    {"etims_decide_import", etims_decide_import_task},
    {"etims_pair_start", etims_pair_start_task},
    {"etims_pair_join", etims_pair_join_task},
    {"etims_tills", etims_tills_task},
    {"etims_revoke_till", etims_revoke_till_task},
    {"etims_lease", etims_lease_task},
    {"etims_import_paypoint", etims_import_paypoint_task},
    {"etims_notices", etims_notices_task},
    {"etims_cancel_setup", etims_cancel_setup_task},
    {"etims_reset", etims_reset_task},
}};

// Takes its length and order from kCommands, so a new row needs no second edit here.
constexpr std::array<std::string_view, kCommands.size()> kNames = [] {
  std::array<std::string_view, kCommands.size()> names{};
  for (std::size_t i = 0; i < kCommands.size(); ++i) names[i] = kCommands[i].name;
  return names;
}();

}  // namespace

std::span<const std::string_view> etims_command_names() {
  // The span views a constant with static storage, so callers may keep it.
  return kNames;
}

EtimsReply run_etims_command(EtimsState& state, std::string_view name,
                             const EtimsCommandBody& body) {
  for (const CommandEntry& entry : kCommands) {
    if (entry.name != name) continue;
    try {
      // An error the body returns passes through unchanged; only a throw is turned into the
      // storage error below.
      return entry.body(state, body);
    } catch (...) {
      // The job ended without a result.
      return std::unexpected(tavoro::etims::EtimsAgentError::storage_error());
    }
  }
  return std::unexpected(tavoro::etims::EtimsAgentError::storage_error());
}

}  // namespace tavoro::desktop::etims
