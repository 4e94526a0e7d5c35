// Customs import items KRA lists for this branch: fetched whole
// (selectImportItemList) into EtimsImportItem records, and decided once each
// (updateImportItem): approved as one of the taxpayer's items, registered with
// KRA first, or cancelled. The agent keeps only the first checked decision and
// the result of each item.
#pragma once

#include "etims-agent/agent_error.hpp"
#include "etims-agent/masterdata/items.hpp"
#include "etims-agent/records/import_records.hpp"

namespace tavoro::etims {

// The body of `etims_imports`: one KRA request, nothing written.
AgentResult<EtimsImportsPage> fetch_kra_imports(MasterDataContext& context);

// The body of `etims_decide_import`.
AgentResult<EtimsImportDecisionResult> decide_kra_import(MasterDataContext& context,
                                                         const EtimsImportDecision& decision);

}  // namespace tavoro::etims
