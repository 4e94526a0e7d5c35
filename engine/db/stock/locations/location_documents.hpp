// Location documents: goods received at a location against a bill or a
// purchase order, or issued from it against a staff request, recorded in one
// write under the caller's document id. Each line is one movement by hand; the
// row keeps the input's canonical text and the movements made, so the same
// document sent again answers what was recorded and other details under a used
// id are refused.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/dims.hpp"
#include "core/error.hpp"
#include "core/json.hpp"
#include "core/money.hpp"
#include "db/base/books_context.hpp"

namespace tavoro::db {

inline constexpr std::string_view kStockDocumentNotFound = "Stock document not found";

enum class LocationDocumentKind : std::uint8_t { BillReceipt, PurchaseOrderReceipt, RequestIssue };
inline constexpr std::array<std::string_view, 3> kLocationDocumentKindWords = {
    "bill_receipt", "purchase_order_receipt", "request_issue"};

struct LocationDocumentLine {
  std::string item_id;
  double quantity = 0;
  std::optional<core::Amount> unit_cost;
};

struct LocationDocumentInput {
  std::string id;
  LocationDocumentKind kind = LocationDocumentKind::BillReceipt;
  std::string date;
  std::optional<core::Dims> dims;
  std::optional<std::string> location_id;
  std::vector<LocationDocumentLine> lines;
  std::string counter_account_id;
  std::optional<std::string> contact_id;
  std::string note;
};

struct LocationDocumentResult {
  std::string id;
  std::vector<std::string> movement_ids;
  std::vector<std::string> entry_ids;
  bool effective = true;
};

// The input check, then the record (an object, or an array of its members in
// order); INVALID_INPUT kCheckFields otherwise.
core::Result<LocationDocumentInput> read_location_document_input(const core::Json& argument);

// The input written as compact JSON with every member in its order, absent ones
// as null: equal inputs give equal text, however they were spelled.
core::Result<std::string> location_document_text(const LocationDocumentInput& input);

// The whole of recordLocationDocument in one write of its own (nested in the
// caller's): the earlier recording answered or refused, the checks, the claim,
// one movement per line and the row.
core::Result<LocationDocumentResult> record_location_document(BooksContext& books,
                                                              const LocationDocumentInput& input);

// The effective row of the id first, then the latest; kStockDocumentNotFound.
core::Result<LocationDocumentResult> get_location_document(BooksContext& books,
                                                           std::string_view document_id);

core::Json serialize_location_document(const LocationDocumentResult& result);

}  // namespace tavoro::db
