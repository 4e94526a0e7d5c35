// recordBillPayment, getSupplierPayment, listSupplierPayments,
// applySupplierCredit and undoBillPayment: each reads its arguments by
// position and answers the payment as SupplierPayment.
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/arg_record.hpp"
#include "core/result.hpp"
#include "db/base/arg_readers.hpp"
#include "db/purchases/payments/supplier_payments.hpp"

namespace tavoro::db {
namespace {

// The argument is read in full before the operation starts, so input that cannot be read does not
// reach the write. A repeated request key takes the same path and answers the payment recorded
// first.
core::Result<core::Json> record_bill_payment_method(BooksContext& books, std::string_view,
                                                    std::span<const core::Json> args) {
  const BillPaymentInput input = TAVORO_TRY(read_bill_payment_input(argument_at(args, 0)));
  const SupplierPayment payment = TAVORO_TRY(record_bill_payment(books, input));
  return serialize_supplier_payment(payment);
}

// An id that no payment has is refused by get_supplier_payment, so the answer is a payment or an
// error and not an empty value.
core::Result<core::Json> get_supplier_payment_method(BooksContext& books, std::string_view,
                                                     std::span<const core::Json> args) {
  const std::string id = TAVORO_TRY(parse_id_arg(argument_at(args, 0)));
  const SupplierPayment payment = TAVORO_TRY(get_supplier_payment(books, id));
  return serialize_supplier_payment(payment);
}

// The payments of these ids alone, which a change reads of what it names.
struct NamedPayments {
  std::vector<std::string> ids;
};

// The tag type selects this overload when read_checked_record reads a NamedPayments, so the object
// form of the argument takes its ids from here.
constexpr auto record_fields(core::RecordTag<NamedPayments>) {
  return core::fields(core::member<&NamedPayments::ids, core::as_text_list>("ids"));
}

// A supplier's id, or nothing, for the list of their payments; or {"ids": [...]}.
core::Result<std::vector<SupplierPayment>> listed_supplier_payments(BooksContext& books,
                                                                    const core::Json& argument) {
  // The shape of the argument picks the list. An object is read as named ids; anything else goes
  // to the text reader, where no value means the payments of all suppliers.
  if (argument.is_object()) {
    const NamedPayments named = TAVORO_TRY(core::read_checked_record<NamedPayments>(argument));
    return list_supplier_payments_of_ids(books, named.ids);
  }
  const std::optional<std::string> contact_id = TAVORO_TRY(read_checked_text_arg(argument));
  // The view points into contact_id, which outlives the call.
  return list_supplier_payments(
      books, contact_id ? std::optional<std::string_view>(*contact_id) : std::nullopt);
}

// One payment that cannot be read or written out fails the whole list, so a caller does not
// receive a list with a payment silently left out.
core::Result<core::Json> list_supplier_payments_method(BooksContext& books, std::string_view,
                                                       std::span<const core::Json> args) {
  const std::vector<SupplierPayment> payments =
      TAVORO_TRY(listed_supplier_payments(books, argument_at(args, 0)));
  core::Json out = core::Json::array();
  for (const SupplierPayment& payment : payments) {
    core::Json one = TAVORO_TRY(serialize_supplier_payment(payment));
    out.push_back(std::move(one));
  }
  return out;
}

// The answer is the credit use, a payment record with its own id, and not the payment whose credit
// it spent. Its sourcePaymentId leads back to that one, which has to be read again to see the
// credit left.
core::Result<core::Json> apply_supplier_credit_method(BooksContext& books, std::string_view,
                                                      std::span<const core::Json> args) {
  const ApplySupplierCredit input = TAVORO_TRY(read_apply_supplier_credit(argument_at(args, 0)));
  const SupplierPayment use = TAVORO_TRY(apply_supplier_credit(books, input));
  return serialize_supplier_payment(use);
}

// The order of the arguments matters: the payment's id first, then the date of the undo. The date
// is read as plain text here and handed on to undo_bill_payment as it came.
core::Result<core::Json> undo_bill_payment_method(BooksContext& books, std::string_view,
                                                  std::span<const core::Json> args) {
  const std::string id = TAVORO_TRY(parse_id_arg(argument_at(args, 0)));
  const std::string date = TAVORO_TRY(parse_text_arg(argument_at(args, 1)));
  const SupplierPayment payment = TAVORO_TRY(undo_bill_payment(books, id, date));
  return serialize_supplier_payment(payment);
}

}  // namespace

// The names are what callers send, as the tests do with applySupplierCredit, so renaming one
// breaks its callers. The array is static so that the returned table can refer to it after the
// function ends.
BindingTable supplier_payment_bindings() {
  static constexpr MethodBinding kBindings[] = {
      {"recordBillPayment", record_bill_payment_method},
      {"getSupplierPayment", get_supplier_payment_method},
      {"listSupplierPayments", list_supplier_payments_method},
      {"applySupplierCredit", apply_supplier_credit_method},
      {"undoBillPayment", undo_bill_payment_method},
  };
  return kBindings;
}

}  // namespace tavoro::db
