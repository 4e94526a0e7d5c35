// Stand-in: The sales ledger, waiting for invoices: no invoice, payment or credit note.
#include "db/sales_links/sales_links.hpp"

#include <nlohmann/json.hpp>

namespace tavoro::db {

// An empty list is a success, so callers that add up open invoices reach a total of zero without
// an error path.
core::Result<std::vector<OpenInvoice>> open_invoices_as_at(BooksContext&, std::string_view) {
  return std::vector<OpenInvoice>{};
}

// Answers false for every entry id, so no entry is ever taken to belong to a sales document.
core::Result<bool> entry_of_sales_document(BooksContext&, std::string_view) {
  return false;
}

// Both counts keep the zero their struct gives them, whatever the day.
core::Result<InvoiceCounts> invoice_counts(BooksContext&, std::string_view) {
  return InvoiceCounts{};
}

// Returns an empty JSON array rather than null, so callers can append to it or take its size
// directly.
core::Result<core::Json> search_invoices(BooksContext&, std::string_view, std::string_view,
                                         std::int64_t) {
  return core::Json::array();
}

std::string_view invoice_branch_sql() {
  return {};
}

std::string_view invoice_payment_branch_sql() {
  return {};
}

// No value inside a successful result means that no invoice carries the reference.
core::Result<std::optional<std::string>> invoice_id_by_external_ref(BooksContext&,
                                                                    std::string_view) {
  return std::nullopt;
}

core::Result<std::optional<std::string>> credit_note_id_by_external_ref(BooksContext&,
                                                                        std::string_view) {
  return std::nullopt;
}

core::Result<std::optional<std::string>> invoice_payment_id_by_external_ref(BooksContext&,
                                                                            std::string_view) {
  return std::nullopt;
}

}  // namespace tavoro::db
