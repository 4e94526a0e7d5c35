// Withholding on suppliers' bills: the book's settings (is it a VAT withholding
// agent, which income codes does it apply), each bill's elections (which code
// applies to which line, with an optional fixed amount and its note), and the one
// computation that turns them into what a settlement of bills keeps back.
//
// Elections are set while a bill is a draft and are frozen with it once it leaves
// draft (the schema refuses to change or delete them). Issuing a bill runs the
// computation for one settlement of the whole bill so that elections which no
// longer fit the bill stop the issue; supplier payments, supplier credit and
// payment runs run it for what they settle.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "core/json.hpp"
#include "core/money.hpp"
#include "db/base/books_context.hpp"
#include "db/base/method_binding.hpp"
#include "db/purchases/bill_payments.hpp"
#include "db/purchases/bills/bill_record.hpp"
#include "pack-ke/withholding_codes.hpp"

namespace tavoro::db {

inline constexpr std::string_view kWithholdingSettingsKey = "withholding.settings";
inline constexpr std::size_t kMostWithholdingElections = 2'000;

struct WithholdingSettings {
  bool vat_agent = false;
  // Ids of income codes, in the order saved; a repeat is kept as sent.
  std::vector<std::string> income_codes;

  bool operator==(const WithholdingSettings&) const = default;
};

struct BillWithholdingElection {
  std::string code;
  // Zero-based index into the bill's lines; none covers every line.
  std::optional<std::uint64_t> line_index;
  std::optional<core::Amount> amount_override;
  // Why the amount differs; required with an override.
  std::optional<std::string> note;

  bool operator==(const BillWithholdingElection&) const = default;
};

struct BillWithholding {
  std::string bill_id;
  // In the order given; nothing is sorted or merged.
  std::vector<BillWithholdingElection> elections;

  bool operator==(const BillWithholding&) const = default;
};

struct WithholdingDeduction {
  std::string bill_id;
  std::string code;
  pack_ke::WhtKind kind = pack_ke::WhtKind::Income;
  // The base attributed to this settlement.
  core::Amount taxable = 0;
  std::int32_t rate_bps = 0;
  // Withheld by this settlement; 0 when earlier certificates hold it all.
  core::Amount amount = 0;
  // The elections' notes joined by "; ".
  std::optional<std::string> note;

  bool operator==(const WithholdingDeduction&) const = default;
};

struct WithholdingPreview {
  core::Amount gross = 0;
  core::Amount cash = 0;
  core::Amount withheld = 0;
  // Bills in settlement order, each bill's codes in ascending order of the id.
  std::vector<WithholdingDeduction> deductions;
  // Advice in the order raised; never a refusal.
  std::vector<std::string> warnings;

  bool operator==(const WithholdingPreview&) const = default;
};

// ---- settings ---------------------------------------------------------------------

// The stored settings, or the defaults (not an agent, no codes) when none were
// saved; a stored value that does not read strictly is STORAGE_ERROR.
core::Result<WithholdingSettings> load_withholding_settings(BooksContext& books);
// Inside the caller's write: the meta value and its audit event.
core::Status save_withholding_settings(BooksContext& books, const WithholdingSettings& settings);

// ---- elections --------------------------------------------------------------------

// The bill's elections; "Bill not found" for an unknown bill, an empty list when
// none were set, STORAGE_ERROR when the stored list does not read.
core::Result<BillWithholding> load_bill_withholding(BooksContext& books, std::string_view bill_id);
// The checks (the bill is a draft, at most 2,000 elections, known codes, lines of
// the bill, one code of each kind per line, overrides not negative and explained),
// then store_bill_withholding in its own write (nested in the caller's when there
// is one). Answers the elections as stored. A replaced bill's elections move onto
// its replacement through here.
core::Result<BillWithholding> save_bill_withholding(BooksContext& books,
                                                    const BillWithholding& withholding);
// The write body: upserts the elections, runs the computation for one settlement
// of the whole bill (its refusal is returned, so elections it cannot work are
// never kept) and writes the audit event. The caller has made the checks.
core::Status store_bill_withholding(BooksContext& books, const BillWithholding& withholding);

// ---- the computation --------------------------------------------------------------

// What the settlements withhold, bill by bill and code by code, less what live
// certificates of each bill and code already hold. Reads only; inside a write it
// sees the certificates that write has inserted. Refusals: "Allocate a positive
// amount up to the bill balance", "Update the withholding election after changing
// bill lines", "Unknown withholding code", "Check the withholding allocation",
// "Withholding exceeds this bill's settlement", "Withholding exceeds the
// settlement amount"; the bill reader's errors pass through.
// A settlement is a BillAllocation: the gross amount applied to one bill.
core::Result<WithholdingPreview> compute_bill_withholding(
    BooksContext& books, std::span<const BillAllocation> settlements);
// A bill still being typed, as its form holds it: blank lines left out, the
// elections naming lines by their position among the rest.
struct DraftBillWithholding {
  std::vector<PurchaseLineInput> lines;
  std::vector<BillWithholdingElection> elections;

  bool operator==(const DraftBillWithholding&) const = default;
};

// The same working for a bill still being typed, paid whole at once: the
// lines as the bill form holds them and the elections by line position.
core::Result<WithholdingPreview> preview_draft_bill_withholding(BooksContext& books,
                                                                DraftBillWithholding draft);

// ---- JSON -------------------------------------------------------------------------

core::Json serialize_withholding_settings(const WithholdingSettings& settings);
core::Json serialize_bill_withholding(const BillWithholding& withholding);
core::Json serialize_withholding_preview(const WithholdingPreview& preview);
// The elections of a request or of the store: an array of objects with `code`
// required and `lineIndex`, `amountOverride`, `note` optional; an unknown or
// repeated key is refused (INVALID_INPUT, the argument readers' sentence).
core::Result<std::vector<BillWithholdingElection>> read_elections_value(const core::Json& value);

// withholdingCodes, withholdingSettings, saveWithholdingSettings, billWithholding,
// setBillWithholding and previewBillWithholding.
BindingTable withholding_bindings();

}  // namespace tavoro::db
