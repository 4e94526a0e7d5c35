// The eTIMS agent as the desktop's command bodies and worker thread reach it:
// opening it over its seams, set-up, takeover and pairing, issuing and the
// receipts, the sync pass and its worker loop, day close and the reports'
// reads, the cloud ledger's operations, the cloud station, and KRA's master
// data (code lists, notices, items, stock movements, supplier purchases and
// customs imports). Everything outside the agent includes this header only.
#pragma once

#include "etims-agent/agent/curl_transport.hpp"
#include "etims-agent/agent/device_setup.hpp"
#include "etims-agent/agent/etims_agent.hpp"
#include "etims-agent/agent/kra_client.hpp"
#include "etims-agent/agent/takeover.hpp"
#include "etims-agent/agent_error.hpp"
#include "etims-agent/documents/fiscal_document.hpp"
#include "etims-agent/ledger/cloud_ledger.hpp"
#include "etims-agent/ledger/ledger_operations.hpp"
#include "etims-agent/ledger/ledger_state.hpp"
#include "etims-agent/masterdata/code_lists.hpp"
#include "etims-agent/masterdata/imports.hpp"
#include "etims-agent/masterdata/items.hpp"
#include "etims-agent/masterdata/notices.hpp"
#include "etims-agent/masterdata/purchases.hpp"
#include "etims-agent/masterdata/stock_moves.hpp"
#include "etims-agent/pairing/pairing.hpp"
#include "etims-agent/records/records.hpp"
#include "etims-agent/station/cloud_station.hpp"
#include "etims-agent/station/day_close.hpp"
#include "etims-agent/station/device_status.hpp"
#include "etims-agent/station/issue_document.hpp"
#include "etims-agent/station/offline_issuing.hpp"
#include "etims-agent/station/outbox_rows.hpp"
#include "etims-agent/station/sync_pass.hpp"
#include "etims-agent/store/agent_store.hpp"
#include "etims-agent/vault/vault.hpp"
