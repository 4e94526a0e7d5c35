/*
 * Replaces the content of a draft invoice with a newly prepared document. The command parses the
 * id and the input, then hands them to update_draft_invoice, which loads, checks, prepares and
 * writes inside one transaction. The stored invoice is read back once that write has succeeded.
 */
#include "db/sales/invoices/update_draft_invoice.hpp"

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "core/result.hpp"
#include "db/base/arg_readers.hpp"
#include "db/base/external_ref.hpp"
#include "db/base/store.hpp"
#include "db/base/write_transaction.hpp"
#include "db/sales/invoices/post_invoice.hpp"

namespace tavoro::db {
namespace {

core::Result<core::Json> update_draft_invoice_command(BooksContext& books, std::string_view,
                                                      std::span<const core::Json> args) {
  const std::string id = TAVORO_TRY(parse_id_arg(argument_at(args, 0)));
  const InvoiceInput input = TAVORO_TRY(read_invoice_input(argument_at(args, 1)));
  const Invoice invoice = TAVORO_TRY(update_draft_invoice(books, id, input));
  return serialize_invoice(invoice);
}

}  // namespace

core::Result<Invoice> update_draft_invoice(BooksContext& books, std::string_view invoice_id,
                                           const InvoiceInput& input) {
  const WriteBody body = [&](BooksContext& inner) -> core::Status {
    // Loaded inside the write, so the status checked here is the one the update below acts on.
    const Invoice draft = TAVORO_TRY(get_invoice(inner, invoice_id));
    if (draft.status != InvoiceStatus::Draft) {
      return std::unexpected(core::invalid_input(kOnlyDraftInvoicesEdited));
    }
    // An edit keeps the draft's own reference, but a malformed one is still refused.
    TAVORO_TRY(parse_external_ref(
        input.external_ref ? std::optional<std::string_view>(*input.external_ref) : std::nullopt));
    // Preparation sees the input and not the old draft, so a field left out of the input does not
    // keep its former value.
    const PreparedInvoice prepared = TAVORO_TRY(prepare_invoice(inner, input));
    // Lines and totals come from the same prepared document, which keeps the stored JSON in step
    // with the subtotal, tax and total columns.
    const std::string lines = TAVORO_TRY(compact_json_text(invoice_lines_json(prepared.lines)));
    // The WHERE clause repeats the draft condition, so the statement by itself cannot rewrite an
    // issued invoice.
    TAVORO_TRY(sql_execute(
        inner.connection,
        "UPDATE invoices SET sales_rep_id=?,branch_id=?,department_id=?,project_id=?,"
        "contact_id=?,customer_name=?,issue_date=?,due_date=?,lines_json=?,subtotal=?,tax=?,"
        "total=?,notes=? WHERE id=? AND status='draft'",
        {sql_optional_text(prepared.sales_rep_id), sql_optional_text(prepared.dims.branch),
         sql_optional_text(prepared.dims.department), sql_optional_text(prepared.dims.project),
         prepared.contact_id, prepared.customer_name, prepared.issue_date, prepared.due_date, lines,
         prepared.totals.subtotal, prepared.totals.tax, prepared.totals.total,
         sql_optional_text(prepared.notes), draft.id}));
    return {};
  };
  TAVORO_TRY(write_transaction(books, body));
  return get_invoice(books, invoice_id);
}

BindingTable update_draft_invoice_bindings() {
  static constexpr MethodBinding kBindings[] = {
      {"updateDraftInvoice", update_draft_invoice_command},
  };
  return kBindings;
}

}  // namespace tavoro::db
