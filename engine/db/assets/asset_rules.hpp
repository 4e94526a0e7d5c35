// What the register's files share and no other folder needs: the refusal
// helper, the text limits, the claim of the register document and the binding
// tables of each family of methods.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "db/assets/assets.hpp"
#include "db/base/books_context.hpp"
#include "db/base/method_binding.hpp"
#include "db/base/store.hpp"

namespace tavoro::db {

inline constexpr std::size_t kMostAssetTextBytes = 4'096;
inline constexpr std::string_view kRegisterDocument = "register";
inline constexpr std::string_view kLaterMovements = "Undo later asset movements first";
inline constexpr std::string_view kAssetNotFoundAtDate = "Asset not found at this date";

inline std::unexpected<core::EngineError> refuse_asset(std::string_view message) {
  return std::unexpected(core::invalid_input(message));
}

// kTextTooLong past the limit; `blank_message` when empty once trimmed.
core::Status check_asset_note(std::string_view text, std::string_view blank_message);

// The key of the register document (kind asset, id "register").
core::Result<std::string> register_document_key();

// The live events of the asset posted later in the journal than `seq` (any
// date): for the bill void and for same-day movements.
core::Result<bool> asset_moved_after_seq(BooksContext& books, std::string_view asset_id,
                                         std::int64_t seq, std::optional<std::string> same_date);

// Every depreciation run with whether it stands, its preview holding only its
// period and date (the stored previews are not read).
core::Result<std::vector<DepreciationRun>> depreciation_run_months(BooksContext& books);

// Column readers that own what they read, for rows walked in place.
core::Result<std::string> owned_text(const ColumnRow& row, int column);
core::Result<std::optional<std::string>> owned_optional_text(const ColumnRow& row, int column);
// An integer column within the safe money range.
core::Result<core::Amount> column_amount(const ColumnRow& row, int column);

BindingTable asset_class_bindings();
BindingTable asset_register_bindings();
BindingTable asset_registration_bindings();
BindingTable depreciation_preview_bindings();
BindingTable depreciation_bindings();
BindingTable asset_movement_bindings();
BindingTable asset_report_bindings();
BindingTable asset_csv_bindings();

}  // namespace tavoro::db
