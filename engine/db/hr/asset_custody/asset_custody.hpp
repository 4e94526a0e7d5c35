// Who holds a fixed asset: each change of custody is a handover kept in an
// append-only history, and the last recorded one names the holder that the
// register and the exit clearance read (the asset row keeps only whom it was
// registered to).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/error.hpp"
#include "core/json.hpp"
#include "db/base/books_context.hpp"
#include "db/base/store.hpp"

namespace tavoro::db {

struct AssetHandoverInput {
  std::string asset_id;
  std::optional<std::string> to_employee_id;  // none hands the asset back
  std::string on_date;                        // YYYY-MM-DD
  std::string note;
};

struct AssetHandover {
  std::string id;
  AssetHandoverInput input;
  std::optional<std::string> from_employee_id;
  std::string actor_id;
  std::string actor_name;
};

// The argument of handoverAsset: the input check, then the record.
core::Result<AssetHandoverInput> read_asset_handover_input(const core::Json& argument);

// The write step of a handover from `from` (the custodian before it): the
// history row, which makes its receiver the holder (asset_holder_sql), and the
// audit event. Runs inside the caller's write transaction.
core::Result<AssetHandover> write_asset_handover(BooksContext& books,
                                                 const AssetHandoverInput& input,
                                                 const std::optional<std::string>& from);

// One row of SELECT * on asset_handovers, for the asset asked for.
core::Result<AssetHandover> read_asset_handover_row(const RowMap& row, const std::string& asset_id);

core::Json serialize_asset_handover(const AssetHandover& handover);

// handoverAsset's checks in their order, then the write in one transaction.
core::Result<AssetHandover> handover_asset(BooksContext& books, const AssetHandoverInput& input);

// The asset's handovers by date, then as recorded; none for an unknown asset.
core::Result<std::vector<AssetHandover>> asset_handovers(BooksContext& books,
                                                         const std::string& asset_id);

}  // namespace tavoro::db
