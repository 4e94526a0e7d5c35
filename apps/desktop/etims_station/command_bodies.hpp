// One body per `etims_*` command, named after its command. Each reads its
// argument record first (when it takes one), then opens the agent of this run.
#pragma once

#include "desktop/etims_station/etims_commands.hpp"

namespace tavoro::desktop::etims {

using EtimsCommandBodyFn = EtimsReply (*)(EtimsState& state, const EtimsCommandBody& body);

// Status, outbox and maintenance.
EtimsReply etims_status_task(EtimsState& state, const EtimsCommandBody& body);
EtimsReply etims_outbox_task(EtimsState& state, const EtimsCommandBody& body);
EtimsReply etims_retry_task(EtimsState& state, const EtimsCommandBody& body);
EtimsReply etims_reset_task(EtimsState& state, const EtimsCommandBody& body);

// Set-up, takeover and pairing.
EtimsReply etims_setup_task(EtimsState& state, const EtimsCommandBody& body);
EtimsReply etims_cancel_setup_task(EtimsState& state, const EtimsCommandBody& body);
EtimsReply etims_import_paypoint_task(EtimsState& state, const EtimsCommandBody& body);
EtimsReply etims_pair_start_task(EtimsState& state, const EtimsCommandBody& body);
EtimsReply etims_pair_join_task(EtimsState& state, const EtimsCommandBody& body);

// Day close and reports.
EtimsReply etims_z_report_task(EtimsState& state, const EtimsCommandBody& body);
EtimsReply etims_z_reports_task(EtimsState& state, const EtimsCommandBody& body);
EtimsReply etims_x_report_task(EtimsState& state, const EtimsCommandBody& body);
EtimsReply etims_plu_report_task(EtimsState& state, const EtimsCommandBody& body);
EtimsReply etims_journal_task(EtimsState& state, const EtimsCommandBody& body);

// Tills, lease and reconcile.
EtimsReply etims_tills_task(EtimsState& state, const EtimsCommandBody& body);
EtimsReply etims_revoke_till_task(EtimsState& state, const EtimsCommandBody& body);
EtimsReply etims_lease_task(EtimsState& state, const EtimsCommandBody& body);
EtimsReply etims_reconcile_task(EtimsState& state, const EtimsCommandBody& body);

// Code lists and notices.
EtimsReply etims_codes_task(EtimsState& state, const EtimsCommandBody& body);
EtimsReply etims_notices_task(EtimsState& state, const EtimsCommandBody& body);

// Items, stock, purchases and imports.
EtimsReply etims_register_item_task(EtimsState& state, const EtimsCommandBody& body);
EtimsReply etims_stock_move_task(EtimsState& state, const EtimsCommandBody& body);
EtimsReply etims_purchases_task(EtimsState& state, const EtimsCommandBody& body);
EtimsReply etims_accept_purchase_task(EtimsState& state, const EtimsCommandBody& body);
EtimsReply etims_imports_task(EtimsState& state, const EtimsCommandBody& body);
EtimsReply etims_decide_import_task(EtimsState& state, const EtimsCommandBody& body);

// Issue and receipt; the cloud station.
EtimsReply etims_issue_task(EtimsState& state, const EtimsCommandBody& body);
EtimsReply etims_receipt_task(EtimsState& state, const EtimsCommandBody& body);
EtimsReply etims_station_proof_task(EtimsState& state, const EtimsCommandBody& body);
EtimsReply etims_cloud_issue_task(EtimsState& state, const EtimsCommandBody& body);
EtimsReply etims_cloud_receipt_task(EtimsState& state, const EtimsCommandBody& body);

}  // namespace tavoro::desktop::etims
