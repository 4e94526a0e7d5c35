// The fixed-asset register as other parts of the engine see it: asset classes,
// assets with their events and their state at a date, registration (also from
// a supplier's bill line), monthly depreciation with its runs, disposal,
// write-off and branch transfer, the schedule and movement reports, and the
// register CSV. Every movement is a journal entry with the source reference
// "assets" plus asset events on it; a movement is taken back only by
// reversing its entry. Also what purchases ask of the register (may a bill's
// entry be reversed).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/dims.hpp"
#include "core/error.hpp"
#include "core/json.hpp"
#include "core/money.hpp"
#include "db/base/books_context.hpp"
#include "db/base/method_binding.hpp"
#include "db/books/journal/journal_entry.hpp"

namespace tavoro::db {

// ---- classes ---------------------------------------------------------------

enum class DepreciationMethod : std::uint8_t { StraightLine, ReducingBalance };
inline constexpr std::array<std::string_view, 2> kDepreciationMethodWords{"straight_line",
                                                                          "reducing_balance"};

struct AssetClass {
  std::optional<std::string> id;
  std::string name;
  DepreciationMethod method = DepreciationMethod::StraightLine;
  std::uint32_t life_months = 0;
  std::uint32_t annual_rate_bps = 0;
  std::uint32_t residual_bps = 0;
  std::string cost_account;
  std::string accumulated_account;
  std::string expense_account;
  std::string gain_loss_account;

  bool operator==(const AssetClass&) const = default;
};

core::Json asset_class_json(const AssetClass& asset_class);
// The argument of saveAssetClass and seedAssetClasses: the input check, then an
// object or an array of the ten values in order.
core::Result<AssetClass> read_asset_class_arg(const core::Json& argument);
// Every class, or those of these ids each found by its key, by id; a stored
// text that does not read is STORAGE_ERROR.
core::Result<std::vector<AssetClass>> list_asset_classes(
    BooksContext& books, const std::optional<std::vector<std::string>>& ids = std::nullopt);
// Checks the class, gives it an id when it has none and writes it with its
// audit event in a write of its own (a nested level inside an open write).
core::Result<AssetClass> save_asset_class(BooksContext& books, AssetClass asset_class);
// The five classes of a Kenyan book from the template, those not present yet;
// every class after seeding. Runs inside the caller's write.
core::Result<std::vector<AssetClass>> seed_asset_classes(BooksContext& books,
                                                         const AssetClass& template_class);

// ---- assets and their state ------------------------------------------------

// No asset is put in the hands of someone who has left: not at registration,
// nor by a handover.
inline constexpr std::string_view kCustodianLeft =
    "Choose someone who still works here to hold this asset";

// The SQL value of who holds the asset of the id in `asset_id` (a column or a
// parameter): the employee the last recorded handover gave it to, none when it
// was handed back, or whoever `registered` (its column of the registration)
// names before any handover. The asset row is written once and only its
// insert travels, so the holder is read from the handovers every device
// holds, never from a copy kept on the asset.
std::string asset_holder_sql(std::string_view asset_id, std::string_view registered);

struct AssetInput {
  std::optional<std::string> tag;
  std::string name;
  std::string class_id;
  std::optional<std::string> branch;
  // Whoever holds it now as the register reads it (asset_holder_sql); at
  // registration, whoever it was given to.
  std::optional<std::string> custodian_employee;
  std::string acquisition_date;
  core::Amount cost = 0;
  std::optional<core::Amount> residual;
  core::Amount opening_depreciation = 0;
  std::optional<std::string> depreciated_to;
  std::optional<std::string> serial;
  std::optional<std::string> notes;
  bool opening = false;
  std::optional<std::string> funding_account;
  std::optional<std::string> bill_line_reference;

  bool operator==(const AssetInput&) const = default;
};

struct Asset {
  std::string id;
  std::string tag;
  AssetInput input;
  AssetClass policy;  // the class as it stood at registration
  core::Amount residual = 0;
  std::string posting_date;

  bool operator==(const Asset&) const = default;
};

core::Json asset_input_json(const AssetInput& input);
core::Json asset_json(const Asset& asset);
// The argument of createAsset: the input check, then the record.
core::Result<AssetInput> read_asset_input_arg(const core::Json& argument);

enum class AssetStatus : std::uint8_t { Active, Disposed, WrittenOff, Reversed };
inline constexpr std::array<std::string_view, 4> kAssetStatusWords{"active", "disposed",
                                                                   "written_off", "reversed"};

struct AssetRow {
  Asset asset;
  std::optional<std::string> branch;
  AssetStatus status = AssetStatus::Active;
  core::Amount cost = 0;
  core::Amount accumulated_depreciation = 0;
  core::Amount carrying_amount = 0;
};

struct AssetFilter {
  std::string as_at;
  std::optional<std::string> class_id;
  std::optional<std::string> branch;
  // The assets of these ids alone, each found by its key, with the events and
  // entries of those assets only: what a change names.
  std::optional<std::vector<std::string>> ids = std::nullopt;
};

core::Json asset_row_json(const AssetRow& row);
core::Result<AssetFilter> read_asset_filter(const core::Json& argument);

using core::allocate_amount;

// Every stored asset by tag, then id; one that does not read is STORAGE_ERROR.
core::Result<std::vector<Asset>> list_assets(BooksContext& books);
// The state on `as_at` of every asset posted by then, weighing each event by
// the reversal chain of its entry up to that date.
core::Result<std::vector<AssetRow>> asset_rows_at(BooksContext& books, const AssetFilter& filter);
// One asset's row; "Asset not found at this date" when it is not posted by then.
core::Result<AssetRow> asset_row_at(BooksContext& books, std::string_view asset_id,
                                    std::string_view date);

struct AssetHistoryItem {
  std::string event_id;
  std::string entry_id;
  std::string date;
  std::string kind;
  std::optional<std::string> branch;
  core::Amount cost = 0;
  core::Amount depreciation = 0;
  std::string note;
  bool reversed = false;
  std::optional<std::string> reversal_entry_id;
};

core::Json asset_history_item_json(const AssetHistoryItem& item);
core::Result<std::vector<AssetHistoryItem>> asset_history(BooksContext& books,
                                                          std::string_view asset_id);

// ---- registration and the writing of movements -----------------------------

struct AssetPostingLine {
  std::string account_id;
  std::optional<std::string> branch;
  core::Amount amount = 0;

  bool operator==(const AssetPostingLine&) const = default;
};

core::Json asset_posting_line_json(const AssetPostingLine& line);

// Checks the input and registers the asset in a write of its own, posting its
// acquisition (none for a bill line, whose bill's entry already holds it).
core::Result<Asset> create_asset(BooksContext& books, const AssetInput& input);

// One journal entry with the source reference "assets"; zero lines left out.
core::Result<JournalEntry> post_asset_entry(BooksContext& books, std::string_view date,
                                            std::string_view memo, core::EntrySource source,
                                            std::span<const AssetPostingLine> lines);
core::Status insert_asset_event(BooksContext& books, std::string_view asset_id,
                                std::string_view entry_id, std::string_view kind,
                                const std::optional<std::string>& branch, core::Amount cost,
                                core::Amount depreciation);
// "Undo later asset movements first" when the asset has a live event dated after `date`.
core::Status later_asset_movements_guard(BooksContext& books, std::string_view asset_id,
                                         std::string_view date);

struct AssetUndo {
  std::string entry_id;
  std::string note;
};

// Takes back an asset entry (not a bill's: that is the bill's void) by posting
// its reversal; the entry's events stay and weigh nothing from then on.
core::Result<JournalEntry> reverse_asset_entry(BooksContext& books, const AssetUndo& undo);

// ---- depreciation ----------------------------------------------------------

struct MonthDays {
  std::string first;
  std::string last;
};

// "YYYY-MM" to its first and last day.
core::Result<MonthDays> parse_month(std::string_view month);
core::Result<std::string> shift_month(std::string_view month, std::int64_t months);

struct DepreciationOverride {
  std::string asset_id;
  core::Amount amount = 0;
  std::string note;
};

struct DepreciationInput {
  std::string period;
  std::vector<DepreciationOverride> overrides;
};

struct DepreciationItem {
  std::string asset_id;
  std::string class_id;
  std::optional<std::string> branch;
  core::Amount calculated = 0;
  core::Amount amount = 0;
  std::optional<std::string> note;
};

struct DepreciationPreview {
  std::string period;
  std::string date;
  std::vector<DepreciationItem> items;
  std::vector<AssetPostingLine> lines;
  core::Amount total = 0;
};

struct DepreciationRun {
  std::string id;
  DepreciationPreview preview;
  std::optional<std::string> entry_id;
  bool undone = false;
};

core::Json depreciation_preview_json(const DepreciationPreview& preview);
core::Json depreciation_run_json(const DepreciationRun& run);
core::Result<DepreciationInput> read_depreciation_input(const core::Json& argument);

// The month's figures of the active rows (the rows of the month's last day).
core::Result<DepreciationPreview> compute_depreciation(const DepreciationInput& input,
                                                       std::span<const AssetRow> rows);
core::Result<DepreciationPreview> preview_depreciation(BooksContext& books,
                                                       const DepreciationInput& input);

// Every run, or those of these ids each found by its key, by period then id.
core::Result<std::vector<DepreciationRun>> list_depreciation_runs(
    BooksContext& books, const std::optional<std::vector<std::string>>& ids = std::nullopt);
core::Result<bool> depreciation_run_exists(BooksContext& books, std::string_view month);
core::Result<DepreciationRun> run_depreciation(BooksContext& books, const DepreciationInput& input);
// Every missing month from `first` to `last`, each in its own write; the runs recorded.
core::Result<std::vector<DepreciationRun>> catch_up_depreciation(BooksContext& books,
                                                                 std::string_view first,
                                                                 std::string_view last);
core::Status undo_depreciation(BooksContext& books, std::string_view run_id, std::string_view note);

// ---- disposal, write-off and transfer --------------------------------------

struct AssetDisposal {
  std::string asset_id;
  std::string date;
  core::Amount proceeds = 0;
  std::optional<std::string> proceeds_account;
  bool write_off = false;
  std::string note;
};

struct AssetTransfer {
  std::string asset_id;
  std::string date;
  std::optional<std::string> branch;
  std::string note;
};

core::Result<JournalEntry> dispose_asset(BooksContext& books, const AssetDisposal& disposal);
core::Result<JournalEntry> transfer_asset(BooksContext& books, const AssetTransfer& transfer);

// ---- reports and the register CSV ------------------------------------------

struct AssetMovementQuery {
  std::string from;
  std::string to;
  std::optional<std::string> class_id;
  std::optional<std::string> branch;
};

struct AssetMovement {
  std::string asset_id;
  core::Amount opening = 0;
  core::Amount additions = 0;
  core::Amount depreciation = 0;
  core::Amount disposals = 0;
  core::Amount transfers = 0;
  core::Amount closing = 0;
};

core::Json asset_movement_json(const AssetMovement& movement);
// The coming months' depreciation from the current balances; records nothing.
core::Result<std::vector<DepreciationPreview>> asset_schedule(BooksContext& books,
                                                              std::string_view from_period,
                                                              std::uint32_t months);
core::Result<std::vector<AssetMovement>> asset_movements(BooksContext& books,
                                                         const AssetMovementQuery& query);

// The register as at the filter's date in the 14 register columns.
core::Result<std::string> asset_register_csv(BooksContext& books, const AssetFilter& filter);
// Every row of a register CSV as an opening asset, in one write; all or nothing.
core::Result<std::vector<Asset>> import_asset_register_csv(BooksContext& books,
                                                           std::string_view text);

// ---- what purchases ask of the register ------------------------------------

// A bill line as registration weighs it; purchases, above the register, read
// bills and install their reader (install_asset_bill_side) when their methods
// are gathered.
struct AssetBillLine {
  std::string bill_id;
  bool recorded = false;  // open, partly paid or paid
  std::string issue_date;
  std::optional<std::string> account_id;
  bool has_item = false;
  core::Amount net = 0;
  std::optional<std::string> branch;  // the line's, else the bill's
  std::optional<std::string> entry_id;
};

class AssetBillSide {
 public:
  // None when no bill line has the id; the bill's own failures pass through.
  virtual core::Result<std::optional<AssetBillLine>> bill_line(BooksContext& books,
                                                               std::string_view line_id) const = 0;

 protected:
  AssetBillSide() = default;
  ~AssetBillSide() = default;
};

void install_asset_bill_side(const AssetBillSide& side);

// Before a bill's void or replacement reverses its entry, inside the caller's
// write: an asset acquired on the entry that moved since (a live event dated
// after it: "Undo later asset movements first"; one posted after it in the
// journal: "Undo later asset movements before replacing this bill") holds the
// reversal back; otherwise the register joins the write's claim.
core::Status check_entry_assets_reversible(BooksContext& books, std::string_view entry_id);

// Every method the register serves, one table per family.
std::span<const BindingTable> assets_bindings();

}  // namespace tavoro::db
