// The supplier payment details methods: read and save one supplier's details,
// and the CSV of every supplier's out and in.
#include <nlohmann/json.hpp>

#include "core/arg_record.hpp"
#include "core/result.hpp"
#include "db/base/arg_readers.hpp"
#include "db/base/write_transaction.hpp"
#include "db/purchases/details/supplier_payment_details.hpp"

namespace tavoro::db {
namespace {

// Reads outside a write transaction. A contact with nothing stored still answers all nine keys, so
// the caller needs no separate case for it.
core::Result<core::Json> supplier_payment_details_command(BooksContext& books, std::string_view,
                                                          std::span<const core::Json> args) {
  const std::string contact_id = TAVORO_TRY(parse_id_arg(argument_at(args, 0)));
  const SupplierPaymentDetails details =
      TAVORO_TRY(get_supplier_payment_details(books, contact_id));
  return serialize_supplier_payment_details(details);
}

// The argument is read in full before the transaction opens, so a malformed record is refused
// without starting a write.
core::Result<core::Json> save_supplier_payment_details_command(BooksContext& books,
                                                               std::string_view,
                                                               std::span<const core::Json> args) {
  const SupplierPaymentDetails details =
      TAVORO_TRY(core::read_checked_value<read_supplier_payment_details>(argument_at(args, 0)));
  // The save issues two statements, the upsert and the audit event; the transaction keeps them
  // together.
  TAVORO_TRY(write_transaction(
      books, [&](BooksContext& inner) { return save_supplier_payment_details(inner, details); }));
  return core::Json(nullptr);
}

// Answers the whole CSV as one JSON string.
core::Result<core::Json> export_supplier_payment_details_csv_command(BooksContext& books,
                                                                     std::string_view,
                                                                     std::span<const core::Json>) {
  std::string csv = TAVORO_TRY(export_supplier_payment_details_csv(books));
  return core::Json(std::move(csv));
}

// Answers the number of suppliers saved, which is 0 for a file holding only the headings.
core::Result<core::Json> import_supplier_payment_details_csv_command(
    BooksContext& books, std::string_view, std::span<const core::Json> args) {
  const std::string text = TAVORO_TRY(parse_text_arg(argument_at(args, 0)));
  // No transaction is opened here: the import opens its own once the text has been parsed and its
  // headings checked.
  const std::int64_t imported = TAVORO_TRY(import_supplier_payment_details_csv(books, text));
  return core::Json(imported);
}

}  // namespace

BindingTable supplier_payment_details_bindings() {
  // Static, so the array outlives the call that hands the table out. The names are the ones
  // callers dispatch by.
  static constexpr MethodBinding kBindings[] = {
      {"supplierPaymentDetails", supplier_payment_details_command},
      {"saveSupplierPaymentDetails", save_supplier_payment_details_command},
      {"exportSupplierPaymentDetailsCsv", export_supplier_payment_details_csv_command},
      {"importSupplierPaymentDetailsCsv", import_supplier_payment_details_csv_command},
  };
  return kBindings;
}

}  // namespace tavoro::db
