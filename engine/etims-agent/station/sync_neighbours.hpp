// The few operations of the cloud station archive and the daily KRA checks
// that delivering and issuing rely on, each in the narrow form the sync pass
// and the issue call them in. They sit behind these names so that the pass
// and the issue read the same whichever code serves them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "etims-agent/agent/etims_agent.hpp"
#include "etims-agent/agent_error.hpp"
#include "etims-agent/records/local_records.hpp"
#include "etims-agent/store/agent_store.hpp"

namespace tavoro::etims {

// Posts the stored document of a cloud reference to the ledger's archive
// before it goes to KRA; until the archive is served here, a cloud document
// waits in the queue (LEDGER_UNAVAILABLE) rather than reaching KRA unarchived.
AgentStatus archive_cloud_doc(EtimsAgent& agent, const DeviceRow& device, const DocRow& doc);

// What the ledger holds of a cloud reference: one held under another digest
// is refused, and an archived document this computer lost is restored into the
// store. Until the lookup is served here, a cloud station issue is refused as
// the ledger unreachable, before anything is numbered.
AgentStatus cloud_receipt_lookup(EtimsAgent& agent, std::string_view ref,
                                 const std::optional<std::string>& digest);

// KRA's time offset and software version, checked once a KRA day; its
// outcome is the caller's to ignore. Nothing is checked while the check is
// not served here.
AgentStatus run_daily_kra_checks(EtimsAgent& agent, const DeviceRow& device,
                                 std::string_view client_version, std::int64_t now);

}  // namespace tavoro::etims
