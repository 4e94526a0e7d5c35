/*
 * Turns one recordMoney input into a one-line bill and, unless the money account's role is
 * Payables, a supplier payment for the same amount. The command hands record_money a recorder, and
 * record_money calls back through it into record_money_purchase, which runs the steps in a fixed
 * order: supplier, file check, draft, source mark, issue, evidence, files, payment. A failing step
 * returns its error at once through TAVORO_TRY. Nothing here undoes the earlier steps, so leaving
 * no trace depends on the write that record_money holds around the call.
 */
#include "db/purchases/money/money_purchase.hpp"

#include <limits>
#include <nlohmann/json.hpp>
#include <vector>

#include "core/arg_record.hpp"
#include "core/result.hpp"
#include "db/base/arg_readers.hpp"
#include "db/base/store.hpp"
#include "db/base/text_util.hpp"
#include "db/books/attachments/attachment_store.hpp"
#include "db/books/journal/journal_entry.hpp"
#include "db/books/money/vat_lines.hpp"
#include "db/purchases/bills/bill_record.hpp"
#include "db/purchases/bills/create_bill.hpp"
#include "db/purchases/bills/issue_bill.hpp"
#include "db/purchases/evidence/purchase_evidence.hpp"
#include "db/purchases/payments/supplier_payments.hpp"

namespace tavoro::db {
namespace {

constexpr std::string_view kDefaultSupplierName = "Supplier";
constexpr std::string_view kDefaultPurchaseDescription = "Purchase";

// Returns the refusal as a Status, so a caller wraps it in TAVORO_TRY to leave early whatever its
// own result type is.
core::Status refuse_money_purchase(std::string_view message) {
  return std::unexpected(core::invalid_input(message));
}

bool is_blank(const std::optional<std::string>& text) {
  return !text || trim_white_space(*text).empty();
}

// Every file named must exist and hang on no entry yet, before anything is
// written.
core::Status check_purchase_files_free(BooksContext& books, const std::vector<std::string>& ids) {
  for (const std::string& id : ids) {
    const std::optional<RowMap> row = TAVORO_TRY(
        query_first_row(books.connection, "SELECT entry_id FROM attachments WHERE id=?", {id}));
    if (!row) TAVORO_TRY(refuse_money_purchase("Attachment not found"));
    // A NULL entry_id reads as no value, which is what marks the file as free.
    const std::optional<std::string> entry_id = TAVORO_TRY(row_text(*row, "entry_id"));
    if (entry_id) {
      TAVORO_TRY(refuse_money_purchase("This receipt is already attached to another transaction"));
    }
  }
  return {};
}

PurchaseDims purchase_dims_of(const std::optional<core::Dims>& dims) {
  if (!dims) return {};
  return PurchaseDims{dims->branch, dims->department, dims->project};
}

// The rate as the line check reads it: a rate the line's 32 bits cannot hold is
// out of every range the check allows, so it stays out of range.
std::int32_t purchase_line_rate(std::int64_t rate) {
  // Both bounds are tested before the cast, because narrowing would wrap: 4294968896 (2^32 + 1600)
  // would come out as 1600 and pass for a real rate. Here it becomes 2147483647.
  if (rate > std::numeric_limits<std::int32_t>::max()) {
    return std::numeric_limits<std::int32_t>::max();
  }
  if (rate < std::numeric_limits<std::int32_t>::min()) {
    return std::numeric_limits<std::int32_t>::min();
  }
  return static_cast<std::int32_t>(rate);
}

// The one line of the bill: the amount paid is the line's gross with its VAT
// inside. A VAT record without a rate takes its class's rate, as the books'
// own money records do.
core::Result<PurchaseLineInput> money_purchase_line(BooksContext& books,
                                                    const RecordMoneyInput& input) {
  PurchaseLineInput line;
  line.account_id = input.category_account_id;
  // A blank memo falls back to the default, but a memo with any text is used untrimmed.
  line.description = is_blank(input.memo) ? std::string(kDefaultPurchaseDescription) : *input.memo;
  line.quantity = 1;
  // With a quantity of 1 and no discount, the line's gross is exactly the amount paid. At 1600
  // basis points, 1160 splits into 1000 net and 160 VAT.
  line.unit_price = input.amount;
  line.discount = 0;
  line.price_includes_vat = true;
  line.tax_class = core::TaxClass::NonVat;
  if (input.vat) {
    line.tax_class = input.vat->tax_class;
    // The rate is looked up for the purchase's date, and an error from the lookup ends the record
    // before a bill exists.
    const std::int64_t rate = TAVORO_TRY(vat_rate_of(books, *input.vat, input.date));
    line.tax_rate_bps = purchase_line_rate(rate);
    line.vat_override = input.vat->vat;
    line.override_note = input.vat->override_reason;
  }
  line.dims = purchase_dims_of(input.dims);
  return line;
}

// An absent value becomes an explicit null, so its key is still present in the patch.
core::Json optional_evidence_text(const std::optional<std::string>& text) {
  if (!text) return core::Json(nullptr);
  return core::Json(*text);
}

// What the record's evidence says of the bill's entry, over what the issue
// wrote.
core::Status patch_money_evidence(BooksContext& books, std::string_view entry_id,
                                  const QuickEvidence& evidence, const Contact& supplier,
                                  std::string_view date) {
  std::optional<std::string> tax_id;
  if (evidence.supplier_tax_id) tax_id = normalized_supplier_tax_id(*evidence.supplier_tax_id);
  std::optional<std::string> invoice_ref;
  if (evidence.invoice_ref) {
    const std::string_view trimmed = trim_white_space(*evidence.invoice_ref);
    if (!trimmed.empty()) invoice_ref = std::string(trimmed);
  }
  core::Json patch = core::Json::object();
  // The name comes from the contact that was found or made, so when a contact was given, its name
  // stands even if the evidence spells another.
  patch["supplierName"] = supplier.name;
  patch["supplierTaxId"] = optional_evidence_text(tax_id);
  patch["invoiceRef"] = optional_evidence_text(invoice_ref);
  patch["invoiceDate"] = date;
  TAVORO_TRY(patch_purchase_evidence(books, entry_id, patch));
  return {};
}

// Holds no state, so one shared instance can serve every call.
class PurchasesMoneyRecorder final : public MoneyPurchaseRecorder {
 public:
  core::Result<core::SealedEntry> record_purchase(BooksContext& books,
                                                  const RecordMoneyInput& input,
                                                  const Account& money_account,
                                                  const Account& category_account) const override {
    return record_money_purchase(books, input, money_account, category_account);
  }
};

core::Result<core::Json> record_money_command(BooksContext& books, std::string_view,
                                              std::span<const core::Json> args) {
  const RecordMoneyInput input =
      TAVORO_TRY(core::read_checked_record<RecordMoneyInput>(argument_at(args, 0)));
  const JournalEntry recorded = TAVORO_TRY(record_money(books, input, money_purchase_recorder()));
  return serialize_entry(recorded);
}

}  // namespace

std::optional<std::string> normalized_supplier_tax_id(std::string_view tax_id) {
  std::string kept;
  kept.reserve(tax_id.size());
  for (const char c : tax_id) {
    // The tests compare plain ASCII characters and use no locale, so bytes of any other character
    // pass through unchanged.
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f') continue;
    kept.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
  }
  if (kept.empty()) return std::nullopt;
  return kept;
}

core::Result<core::SealedEntry> record_money_purchase(BooksContext& books,
                                                      const RecordMoneyInput& input,
                                                      const Account& money_account,
                                                      const Account&) {
  // A given contact id leaves the name empty. Otherwise a non-blank evidence name is used, and
  // failing that the default, so unnamed purchases share one supplier.
  std::optional<std::string_view> name = kDefaultSupplierName;
  if (input.contact_id) {
    name.reset();
  } else if (input.evidence && !is_blank(input.evidence->supplier_name)) {
    name = *input.evidence->supplier_name;
  }
  std::optional<std::string_view> contact_id;
  if (input.contact_id) contact_id = *input.contact_id;
  const std::optional<Contact> found = TAVORO_TRY(find_or_create_supplier(books, contact_id, name));
  if (!found) return std::unexpected(core::storage_error());
  const Contact& supplier = *found;
  // A new supplier may already be written by now, so a refusal from here on relies on the
  // surrounding write being undone.
  TAVORO_TRY(check_purchase_files_free(books, input.attachment_ids));

  BillInput bill_input;
  bill_input.contact_id = supplier.id;
  // The bill takes the reference as written; only the evidence patch trims it.
  if (input.evidence) bill_input.supplier_number = input.evidence->invoice_ref;
  bill_input.issue_date = input.date;
  PurchaseLineInput line = TAVORO_TRY(money_purchase_line(books, input));
  bill_input.lines.push_back(std::move(line));
  bill_input.notes = input.memo;
  // The bill has room for one file, so it takes the first; the loop after the issue handles the
  // full list.
  if (!input.attachment_ids.empty()) bill_input.attachment_id = input.attachment_ids.front();
  bill_input.dims = purchase_dims_of(input.dims);

  const Bill draft = TAVORO_TRY(create_bill(books, bill_input));
  // The mark is set while the bill is still a draft, so the issue already runs on a bill of source
  // money.
  TAVORO_TRY(
      sql_execute(books.connection, "UPDATE bills SET source='money' WHERE id=?", {draft.id}));
  const Bill issued = TAVORO_TRY(issue_bill_command(books, draft.id, IssueBillOptions{}));
  // An issue can succeed without posting an entry. Evidence, files and payment all need that
  // entry, so the record stops here.
  if (!issued.entry_id) TAVORO_TRY(refuse_money_purchase(kMoneyBillNeedsApproval));
  const std::string& bill_entry_id = *issued.entry_id;
  if (input.evidence) {
    TAVORO_TRY(patch_money_evidence(books, bill_entry_id, *input.evidence, supplier, input.date));
  }
  // Files go to the bill's entry even when the payment's entry is the one returned.
  for (const std::string& attachment : input.attachment_ids) {
    TAVORO_TRY(check_attachment_access(books, attachment, bill_entry_id));
  }

  if (money_account.role == core::AccountRole::Payables) return get_entry(books, bill_entry_id);
  BillPaymentInput payment;
  payment.contact_id = supplier.id;
  payment.date = input.date;
  payment.money_account_id = money_account.id;
  payment.amount = input.amount;
  // The single allocation equals the whole payment, so none of the money is left unallocated.
  payment.allocations.push_back(BillAllocation{issued.id, input.amount});
  payment.reference = input.reference;
  const SupplierPayment paid = TAVORO_TRY(record_bill_payment(books, payment));
  return get_entry(books, paid.entry_id);
}

const MoneyPurchaseRecorder& money_purchase_recorder() {
  // Built once on first use and alive until the program ends, so the returned reference stays
  // valid.
  static const PurchasesMoneyRecorder recorder;
  return recorder;
}

BindingTable money_purchase_bindings() {
  static constexpr MethodBinding kBindings[] = {
      {"recordMoney", record_money_command},
  };
  return kBindings;
}

}  // namespace tavoro::db
