// Reading and writing a stored supplier invoice. A row that breaks its column
// rules is damage, never the caller's fault, so each refusal is STORAGE_ERROR.
#include "db/tax/kra_purchases/kra_purchase_row.hpp"

#include <nlohmann/json.hpp>

#include "core/dates.hpp"
#include "core/enum_words.hpp"
#include "core/identifier.hpp"
#include "core/result.hpp"
#include "db/tax_links/purchase_answer_hold.hpp"

namespace tavoro::db {
namespace {

// A row without the column at all is refused, while a column holding NULL reads as an empty
// optional. Only an integer is taken, so an amount stored as text or as a fraction is refused too,
// and an integer beyond the safe range ends the read with safe_amount's own error.
core::Result<std::optional<core::Amount>> stored_amount(const RowMap& row,
                                                        std::string_view column) {
  const auto found = row.find(column);
  if (found == row.end()) return std::unexpected(core::storage_error());
  if (std::holds_alternative<std::monostate>(found->second)) return std::nullopt;
  const auto* number = std::get_if<std::int64_t>(&found->second);
  if (!number) return std::unexpected(core::storage_error());
  const core::Amount amount = TAVORO_TRY(core::safe_amount(*number));
  return amount;
}

// An absent value becomes an explicit null, so its key stays in the record.
template <class Value>
core::Json optional_json(const std::optional<Value>& value) {
  return value ? core::Json(*value) : core::Json(nullptr);
}

// The words must stand in the enumerators' order, as the header's arrays do:
// PurchaseKraState::Pending is written as "pending".
template <class Enum, std::size_t N>
core::Json optional_word(const std::optional<Enum>& value,
                         const std::array<std::string_view, N>& words) {
  return value ? core::Json(core::enum_word(words, *value)) : core::Json(nullptr);
}

}  // namespace

core::Result<EtimsPurchaseRow> read_etims_purchase_row(const RowMap& row) {
  EtimsPurchaseRow read;
  const std::string_view id = TAVORO_TRY(row_str(row, "id"));
  read.id = std::string(id);
  // The id is checked before the other columns are read, so a row with a damaged id goes no
  // further.
  if (!core::check_identifier(read.id)) return std::unexpected(core::storage_error());
  read.supplier_name = TAVORO_TRY(row_text(row, "supplier_name"));
  read.supplier_pin = TAVORO_TRY(row_text(row, "supplier_pin"));
  read.invoice_number = TAVORO_TRY(row_text(row, "invoice_number"));
  read.date = TAVORO_TRY(row_text(row, "date"));
  // NULL is a valid date here, for an undated invoice. Text that is present must parse as a real
  // day, but it is kept as text.
  if (read.date && !core::parse_iso_date(*read.date)) {
    return std::unexpected(core::storage_error());
  }
  read.total = TAVORO_TRY(stored_amount(row, "total"));
  read.tax = TAVORO_TRY(stored_amount(row, "tax"));
  const std::optional<std::string> raw = TAVORO_TRY(row_text(row, "raw_json"));
  // With raw_json NULL, `raw` keeps its default, which stands for a record that is not kept. The
  // lines of such an invoice cannot be read.
  if (raw) {
    core::Json parsed = core::parse_json(*raw);
    // parse_json reports a failure as a discarded value, so this test has to come before the value
    // is wrapped and moved into the row.
    if (parsed.is_discarded()) return std::unexpected(core::storage_error());
    read.raw = core::RawJson(std::move(parsed));
  }
  read.matched_entry_id = TAVORO_TRY(row_text(row, "matched_entry_id"));
  read.matched_by =
      TAVORO_TRY(row_optional_word<PurchaseMatchBy>(row, "matched_by", kPurchaseMatchByWords));
  read.decision =
      TAVORO_TRY(row_optional_word<PurchaseDecision>(row, "decision", kPurchaseDecisionWords));
  read.decided_at = TAVORO_TRY(row_text(row, "decided_at"));
  read.kra_state =
      TAVORO_TRY(row_optional_word<PurchaseKraState>(row, "kra_state", kPurchaseKraStateWords));
  // Unlike the optional texts above, fetched_at is read the way the id is, because the struct has
  // no absent state for it.
  const std::string_view fetched_at = TAVORO_TRY(row_str(row, "fetched_at"));
  read.fetched_at = std::string(fetched_at);
  return read;
}

core::Json serialize_etims_purchase_row(const EtimsPurchaseRow& row) {
  core::Json json = core::Json::object();
  json["id"] = row.id;
  json["supplierName"] = optional_json(row.supplier_name);
  json["supplierPin"] = optional_json(row.supplier_pin);
  json["invoiceNumber"] = optional_json(row.invoice_number);
  json["date"] = optional_json(row.date);
  json["total"] = optional_json(row.total);
  json["tax"] = optional_json(row.tax);
  // The record goes in as nested JSON, not as a string of JSON.
  json["raw"] = row.raw.value();
  json["matchedEntryId"] = optional_json(row.matched_entry_id);
  json["matchedBy"] = optional_word(row.matched_by, kPurchaseMatchByWords);
  json["decision"] = optional_word(row.decision, kPurchaseDecisionWords);
  json["decidedAt"] = optional_json(row.decided_at);
  json["kraState"] = optional_word(row.kra_state, kPurchaseKraStateWords);
  json["fetchedAt"] = row.fetched_at;
  return json;
}

// `kraHold` is worked out for each reply and is no column of the row, so it is added here and left
// out of serialize_etims_purchase_row. An empty hold word becomes null.
core::Result<core::Json> etims_purchase_reply(BooksContext& books, const EtimsPurchaseRow& row) {
  core::Json json = serialize_etims_purchase_row(row);
  const KraAnswerHold hold = TAVORO_TRY(kra_answer_hold(books, row.id));
  const std::string_view word = kra_answer_hold_word(hold);
  json["kraHold"] = word.empty() ? core::Json(nullptr) : core::Json(word);
  return json;
}

// An unknown id is the caller's mistake and gives INVALID_INPUT, unlike a damaged row. The query
// takes every column because the reader refuses a row that lacks one it looks up.
core::Result<EtimsPurchaseRow> get_etims_purchase(BooksContext& books, std::string_view id) {
  const std::optional<RowMap> row = TAVORO_TRY(query_first_row(
      books.connection, "SELECT * FROM etims_purchases WHERE id=?", {std::string(id)}));
  if (!row) return std::unexpected(core::invalid_input(kPurchaseNotHere));
  return read_etims_purchase_row(*row);
}

}  // namespace tavoro::db
