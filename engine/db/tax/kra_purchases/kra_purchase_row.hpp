// A supplier invoice KRA reported for this business as the books keep it: the
// row of etims_purchases read and written as its JSON record, the record as a
// save gives it, and the one reader by id.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/arg_record.hpp"
#include "core/error.hpp"
#include "core/json.hpp"
#include "core/money.hpp"
#include "core/raw_json.hpp"
#include "db/base/books_context.hpp"
#include "db/base/store.hpp"

namespace tavoro::db {

inline constexpr std::string_view kPurchaseNotHere = "That supplier invoice is not here any more";
inline constexpr std::string_view kAlreadyAnswered =
    "You have already answered KRA on this invoice";

enum class PurchaseMatchBy : std::uint8_t { Auto, User };
inline constexpr std::array<std::string_view, 2> kPurchaseMatchByWords{"auto", "user"};
enum class PurchaseDecision : std::uint8_t { Accepted, Rejected };
inline constexpr std::array<std::string_view, 2> kPurchaseDecisionWords{"accepted", "rejected"};
enum class PurchaseKraState : std::uint8_t { Pending, Sent };
inline constexpr std::array<std::string_view, 2> kPurchaseKraStateWords{"pending", "sent"};

struct EtimsPurchaseRow {
  std::string id;
  std::optional<std::string> supplier_name;
  std::optional<std::string> supplier_pin;
  std::optional<std::string> invoice_number;
  std::optional<std::string> date;
  std::optional<core::Amount> total;
  std::optional<core::Amount> tax;
  core::RawJson raw;  // null when KRA's record is not kept
  std::optional<std::string> matched_entry_id;
  std::optional<PurchaseMatchBy> matched_by;
  std::optional<PurchaseDecision> decision;
  std::optional<std::string> decided_at;
  std::optional<PurchaseKraState> kra_state;
  std::string fetched_at;

  bool operator==(const EtimsPurchaseRow&) const = default;
};

inline constexpr auto as_match_by = core::as_word<PurchaseMatchBy, kPurchaseMatchByWords>;
inline constexpr auto as_purchase_decision =
    core::as_word<PurchaseDecision, kPurchaseDecisionWords>;
inline constexpr auto as_kra_state = core::as_word<PurchaseKraState, kPurchaseKraStateWords>;

// As a save gives it: `id` and `fetchedAt` required, the rest absent or null.
// The id is read as any text; the save checks it.
constexpr auto record_fields(core::RecordTag<EtimsPurchaseRow>) {
  using R = EtimsPurchaseRow;
  return core::fields(core::member<&R::id, core::as_text>("id"),
                      core::member<&R::supplier_name, core::as_text>("supplierName"),
                      core::member<&R::supplier_pin, core::as_text>("supplierPin"),
                      core::member<&R::invoice_number, core::as_text>("invoiceNumber"),
                      core::member<&R::date, core::as_date>("date"),
                      core::member<&R::total, core::as_amount>("total"),
                      core::member<&R::tax, core::as_amount>("tax"),
                      core::member<&R::raw, core::as_raw>("raw", core::Presence::Optional),
                      core::member<&R::matched_entry_id, core::as_text>("matchedEntryId"),
                      core::member<&R::matched_by, as_match_by>("matchedBy"),
                      core::member<&R::decision, as_purchase_decision>("decision"),
                      core::member<&R::decided_at, core::as_text>("decidedAt"),
                      core::member<&R::kra_state, as_kra_state>("kraState"),
                      core::member<&R::fetched_at, core::as_text>("fetchedAt"));
}

// A stored row: an id that is not an identifier, a date that is not one, an
// enumerated column outside its words or raw_json that does not parse is
// STORAGE_ERROR; an amount beyond the safe range the amount error.
core::Result<EtimsPurchaseRow> read_etims_purchase_row(const RowMap& row);

// The record in its key order, absent values as null.
core::Json serialize_etims_purchase_row(const EtimsPurchaseRow& row);

// The record as the methods answer it: the stored row and, as `kraHold`, why
// this device may not tell KRA its answer yet ("waiting" while the space has not
// ruled this device's answer, "elsewhere" when the answer standing was given on
// another device), null when it may or there is nothing to tell.
core::Result<core::Json> etims_purchase_reply(BooksContext& books, const EtimsPurchaseRow& row);

// The row of that id; INVALID_INPUT kPurchaseNotHere when there is none.
core::Result<EtimsPurchaseRow> get_etims_purchase(BooksContext& books, std::string_view id);

}  // namespace tavoro::db
