/*
 * Turns invoice lines into the journal lines their stock would post and answers them as a JSON
 * array. The command reads and checks the lines as invoice input, so bad input is refused before
 * the books are consulted for the preview.
 */
#include "db/sales/invoices/stock_sale_preview.hpp"

#include <nlohmann/json.hpp>
#include <span>
#include <string_view>
#include <vector>

#include "core/dims.hpp"
#include "core/result.hpp"
#include "db/sales/invoices/invoice_record.hpp"
#include "db/sales/invoices/post_invoice.hpp"
#include "db/stock/stock.hpp"

namespace tavoro::db {
namespace {

core::Json preview_line_json(const core::JournalLine& line) {
  core::Json json = core::Json::object();
  json["accountId"] = line.account_id;
  json["amount"] = line.amount;
  // Missing optional values are written as null, not left out, so the five keys are present on
  // every line.
  json["memo"] = line.memo ? core::Json(*line.memo) : core::Json(nullptr);
  json["contactId"] = line.contact_id ? core::Json(*line.contact_id) : core::Json(nullptr);
  json["dims"] = core::serialize_dims(line.dims);
  return json;
}

core::Result<core::Json> stock_sale_preview_command(BooksContext& books, std::string_view,
                                                    std::span<const core::Json> args) {
  const std::vector<InvoiceLineInput> lines =
      TAVORO_TRY(read_invoice_line_inputs(argument_at(args, 0)));
  TAVORO_TRY(check_invoice_lines(lines));
  const std::vector<core::JournalLine> preview =
      TAVORO_TRY(preview_invoice_stock_lines(books, invoice_stock_lines(lines)));
  // Starts as an empty array because a default Json is null; a sale that moves no stock answers
  // [].
  core::Json out = core::Json::array();
  for (const core::JournalLine& line : preview) out.push_back(preview_line_json(line));
  return out;
}

}  // namespace

BindingTable stock_sale_preview_bindings() {
  static constexpr MethodBinding kBindings[] = {
      {"stockSalePreview", stock_sale_preview_command},
  };
  return kBindings;
}

}  // namespace tavoro::db
