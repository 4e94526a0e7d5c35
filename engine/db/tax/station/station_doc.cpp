// The station reads outbox rows as the outbox hands them out (EtimsDoc), so
// what it fingerprints is what every signing side reads.
#include "db/tax/station/station_doc.hpp"

#include <cstdint>
#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>

#include "core/money.hpp"
#include "core/result.hpp"
#include "core/sha256.hpp"
#include "core/strict_json.hpp"
#include "db/base/store.hpp"
#include "db/sales/invoices/etims_signed.hpp"

namespace tavoro::db {
namespace {

constexpr std::string_view kDocNotFound = "eTIMS document not found";

core::Result<core::Amount> stored_amount(const RowMap& row, std::string_view column) {
  const std::int64_t amount = TAVORO_TRY(row_int(row, column));
  return core::safe_amount(amount);
}

core::Result<core::Json> stored_json(std::string_view text) {
  auto parsed = core::parse_json_refusing_duplicates(text);
  if (!parsed) return std::unexpected(core::storage_error());
  return std::move(*parsed);
}

// The column's text, or null.
core::Result<core::Json> optional_text_column(const RowMap& row, std::string_view column) {
  const std::optional<std::string> text = TAVORO_TRY(row_text(row, column));
  return text ? core::Json(*text) : core::Json(nullptr);
}

core::Result<core::Json> etims_doc_from_row(const RowMap& row) {
  constexpr std::string_view kTexts[] = {"id", "ref", "kind", "invoice_id"};
  constexpr std::string_view kKeys[] = {"id", "ref", "kind", "invoiceId"};
  core::Json doc = core::Json::object();
  for (std::size_t i = 0; i < std::size(kTexts); ++i) {
    const std::string_view text = TAVORO_TRY(row_str(row, kTexts[i]));
    doc[std::string(kKeys[i])] = text;
  }
  doc["originalRef"] = TAVORO_TRY(optional_text_column(row, "original_ref"));
  doc["seq"] = TAVORO_TRY(row_int(row, "seq"));
  doc["state"] = TAVORO_TRY(row_str(row, "state"));
  const std::string_view payload = TAVORO_TRY(row_str(row, "payload_json"));
  doc["payload"] = TAVORO_TRY(stored_json(payload));
  const core::Amount subtotal = TAVORO_TRY(stored_amount(row, "subtotal"));
  const core::Amount tax = TAVORO_TRY(stored_amount(row, "tax"));
  doc["subtotal"] = subtotal;
  doc["tax"] = tax;
  doc["total"] = TAVORO_TRY(core::add_amounts(subtotal, tax));
  doc["attempts"] = TAVORO_TRY(row_int(row, "attempts"));
  doc["nextAttemptAt"] = TAVORO_TRY(optional_text_column(row, "next_attempt_at"));
  doc["errorCode"] = TAVORO_TRY(optional_text_column(row, "error_code"));
  doc["error"] = TAVORO_TRY(optional_text_column(row, "error"));
  doc["offlineUrl"] = TAVORO_TRY(optional_text_column(row, "offline_url"));
  const std::optional<std::string> signed_text = TAVORO_TRY(row_text(row, "signed_json"));
  std::optional<EtimsSigned> signed_data;
  if (signed_text) signed_data = TAVORO_TRY(read_etims_signed(*signed_text));
  doc["signed"] = serialize_etims_signed(signed_data);
  doc["createdAt"] = TAVORO_TRY(row_str(row, "created_at"));
  doc["updatedAt"] = TAVORO_TRY(row_str(row, "updated_at"));
  return doc;
}

}  // namespace

core::Result<core::Json> station_etims_doc(BooksContext& books, std::string_view doc_id) {
  const std::optional<RowMap> row = TAVORO_TRY(query_first_row(
      books.connection, "SELECT * FROM etims_outbox WHERE id=?", {std::string(doc_id)}));
  if (!row) return std::unexpected(core::invalid_input(kDocNotFound));
  return etims_doc_from_row(*row);
}

core::Result<std::string> etims_doc_content_digest(const core::Json& doc) {
  const auto member = [&doc](std::string_view key) {
    const auto found = doc.find(std::string(key));
    return found == doc.end() ? core::Json(nullptr) : *found;
  };
  const core::Json content{{"kind", member("kind")},
                           {"originalRef", member("originalRef")},
                           {"input", member("payload")}};
  const std::string text = TAVORO_TRY(compact_json_text(content));
  return core::to_hex_lower(core::sha256(text));
}

}  // namespace tavoro::db
