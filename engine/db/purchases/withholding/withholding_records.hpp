// The withholding records' argument readers and the stored elections' reader,
// shared by the methods and the store.
#pragma once

#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "core/json.hpp"
#include "db/purchases/withholding/bill_withholding.hpp"

namespace tavoro::db {

// Each with the command input check first, then the strict record.
core::Result<WithholdingSettings> read_withholding_settings_argument(const core::Json& argument);
core::Result<BillWithholding> read_bill_withholding_argument(const core::Json& argument);
core::Result<std::vector<BillAllocation>> read_bill_allocations_argument(
    const core::Json& argument);
core::Result<DraftBillWithholding> read_draft_bill_withholding_argument(const core::Json& argument);

// The JSON array of a bill_withholding row; anything else is STORAGE_ERROR.
core::Result<std::vector<BillWithholdingElection>> read_stored_elections(std::string_view text);
// The elections as stored: every key of each, nulls written.
core::Json serialize_elections(const std::vector<BillWithholdingElection>& elections);

}  // namespace tavoro::db
