/*
 * Checks and stores draft supplier bills, and keeps the payment terms that give a bill its due
 * date. Creation and editing run the same preparation, which fills in the dimensions and due date
 * and answers the total, and then write the row and its lines in one transaction. An external
 * reference makes creation repeatable: a digest of the caller's input is kept with the reference,
 * so the same request answers the first bill and a different one is refused. Preparation must come
 * before the insert or update, because both read the due date without testing for it.
 */
#include "db/purchases/bills/create_bill.hpp"

#include <nlohmann/json.hpp>

#include "core/dates.hpp"
#include "core/identifier.hpp"
#include "core/result.hpp"
#include "db/approvals/branch_scope.hpp"
#include "db/approvals/document_dims.hpp"
#include "db/base/external_ref.hpp"
#include "db/base/store.hpp"
#include "db/base/text_util.hpp"
#include "db/base/write_transaction.hpp"
#include "db/books/chart/account.hpp"
#include "db/sales/contacts/contacts.hpp"
#include "db/sales/documents/document_ids.hpp"
#include "db/sales/external_refs/external_ref_digest.hpp"
#include "db/stock/stock.hpp"

namespace tavoro::db {
namespace {

// About ten years; this value itself is still accepted.
constexpr std::uint32_t kMostSupplierTermsDays = 3'650;
constexpr std::size_t kMostBillDimensionIdBytes = 256;
// Digests are kept and checked under this word, so the two calls must use the same one.
constexpr std::string_view kBillRefFamily = "bill";

// Answers an error every time. Wrapped in TAVORO_TRY it ends the calling function, which is why
// the checks below have no else branch.
core::Status refuse_bill_draft(std::string_view message) {
  return std::unexpected(core::invalid_input(message));
}

// The members are filled by position: branch, department, project. A swapped pair would still
// compile, as the conversion back below would too.
core::Dims draft_core_dims(const PurchaseDims& dims) {
  return core::Dims{dims.branch_id, dims.department_id, dims.project_id};
}

PurchaseDims draft_purchase_dims(const core::Dims& dims) {
  return PurchaseDims{dims.branch, dims.department, dims.project};
}

// A dimension that is not set is skipped; one that is set must have the form of an identifier,
// whether or not it exists.
core::Status check_draft_dimension_ids(const PurchaseDims& dims) {
  for (const auto* id : {&dims.branch_id, &dims.department_id, &dims.project_id}) {
    if (*id) TAVORO_TRY(core::check_identifier(**id));
  }
  return {};
}

// A purchase account is where the cost lands: an expense, or an asset that is
// not money, receivables or input VAT (mobile money passes, as tills pay for
// stock from it).
core::Status check_bill_line_account(BooksContext& books, std::string_view account_id) {
  // A missing or archived account is refused here, with its own message, before the type matters.
  const Account account = TAVORO_TRY(get_active_account(books, account_id));
  const bool expense_or_asset =
      account.type == core::AccountType::Expense || account.type == core::AccountType::Asset;
  // Income and payables already fail on the type. These roles sit on asset accounts and would pass
  // it, so they are turned away by role.
  const bool money_or_claim =
      account.role == core::AccountRole::Cash || account.role == core::AccountRole::Bank ||
      account.role == core::AccountRole::Receivables || account.role == core::AccountRole::VatInput;
  if (!expense_or_asset || money_or_claim) {
    TAVORO_TRY(refuse_bill_draft("Choose an expense, stock or asset account"));
  }
  return {};
}

core::Status check_bill_line_dims(BooksContext& books, const PurchaseDims& dims) {
  TAVORO_TRY(check_draft_dimension_ids(dims));
  // An id of spaces gets through the identifier check above and is caught here.
  for (const auto* id : {&dims.branch_id, &dims.department_id, &dims.project_id}) {
    if (*id && ((*id)->size() > kMostBillDimensionIdBytes || trim_white_space(**id).empty())) {
      TAVORO_TRY(refuse_bill_draft("Enter a dimension id"));
    }
  }
  TAVORO_TRY(check_dimension_ids(books, draft_core_dims(dims)));
  // A line may name a branch of its own, so the actor's right to it is checked for each line as
  // well as for the bill. A line without a branch has nothing to check.
  if (dims.branch_id) TAVORO_TRY(check_branch_in_scope(books, dims.branch_id));
  return {};
}

// The checks creation and editing share: supplier, dims (resolved into the
// input), lines, due date and total. Fills in the input; answers the total.
core::Result<core::Amount> prepare_bill_input(BooksContext& books, BillInput& input) {
  // The supplier is read first, both to refuse an unknown one and because its terms may be needed
  // for the due date.
  const Contact supplier = TAVORO_TRY(get_contact(books, input.contact_id));
  TAVORO_TRY(check_draft_dimension_ids(input.dims));
  const core::Dims resolved =
      TAVORO_TRY(resolve_document_dimensions(books, draft_core_dims(input.dims)));
  // The resolved ids replace the given ones, so the stored input and the bill's own columns hold
  // the same branch, department and project.
  input.dims = draft_purchase_dims(resolved);
  TAVORO_TRY(check_bill_lines(books, input.lines));
  // A date from the caller is left as it is. After this step the due date is set, which the SQL in
  // both callers depends on.
  if (!input.due_date) {
    input.due_date = TAVORO_TRY(bill_due_date(input.issue_date, supplier.payment_terms_days));
  }
  // Editing keeps creation's limits, so a draft cannot come to hold what
  // creation refuses.
  TAVORO_TRY(
      core::check_text_length(input.notes ? input.notes->size() : 0, kMostPurchaseTextBytes));
  TAVORO_TRY(core::check_text_length(input.supplier_number ? input.supplier_number->size() : 0,
                                     kMostPurchaseTextBytes));
  // `check_bill_lines` ran this check too but dropped the totals; here they are needed.
  const PurchaseLinesTotals totals = TAVORO_TRY(check_purchase_lines(input.lines));
  const core::Amount total = TAVORO_TRY(core::add_amounts(totals.subtotal, totals.tax));
  // Tested last, so a draft with another fault is told of that one first. A total of exactly 0 is
  // refused too.
  if (total <= 0) TAVORO_TRY(refuse_bill_draft("The bill total must be greater than zero"));
  return total;
}

core::Result<std::optional<std::string>> bill_with_reference(BooksContext& books,
                                                             std::string_view reference) {
  const SqlValue id = TAVORO_TRY(query_scalar(
      books.connection, "SELECT id FROM bills WHERE external_ref=?", {std::string(reference)}));
  // No matching row gives a value that is not text, which is read as "no such bill" and not as a
  // failure.
  if (!std::holds_alternative<std::string>(id)) return std::nullopt;
  return std::get<std::string>(id);
}

// The bill already made with the reference, when this input is the one it was
// made from; another input under the reference is refused.
core::Result<std::optional<std::string>> bill_made_with(BooksContext& books,
                                                        std::string_view reference,
                                                        std::string_view digest) {
  const std::optional<std::string> id = TAVORO_TRY(bill_with_reference(books, reference));
  if (id) {
    // A reference without a bill skips the digest, since there is nothing yet to compare it with.
    TAVORO_TRY(check_external_ref_digest(books, kBillRefFamily, reference, digest, kBillRefTaken));
  }
  return id;
}

// What a replay compares: the input as the caller gave it, its reference included.
core::Result<std::string> bill_input_digest(const BillInput& input) {
  core::Json argument = bill_input_json(input);
  // The stored form of the input leaves the reference out, so it is added back for the digest, as
  // null when there is none.
  argument["externalRef"] = input.external_ref ? core::Json(*input.external_ref) : core::Json();
  return argument_digest(argument);
}

core::Result<Bill> insert_draft_bill(BooksContext& books, const BillInput& input,
                                     core::Amount total) {
  const std::string id = TAVORO_TRY(new_document_id(books, "bill", input.external_ref));
  // The number is taken inside the caller's transaction, so a failure later on gives it back with
  // everything else.
  const std::string number = TAVORO_TRY(next_purchase_number(books, PurchaseNumberKind::Bill));
  const std::string input_json = TAVORO_TRY(serialize_bill_input(input));
  TAVORO_TRY(sql_execute(
      books.connection,
      "INSERT INTO bills(requester_id,id,number,contact_id,supplier_number,issue_date,due_date,"
      "status,total,input_json,attachment_id,branch_id,department_id,project_id) "
      "VALUES(?,?,?,?,?,?,?,'draft',?,?,?,?,?,?)",
      {current_actor(books).id, id, number, input.contact_id,
       sql_optional_text(input.supplier_number), input.issue_date, *input.due_date, total,
       input_json, sql_optional_text(input.attachment_id), sql_optional_text(input.dims.branch_id),
       sql_optional_text(input.dims.department_id), sql_optional_text(input.dims.project_id)}));
  // The insert above leaves the reference out; a bill without one keeps the column's default.
  if (input.external_ref) {
    TAVORO_TRY(sql_execute(books.connection, "UPDATE bills SET external_ref=? WHERE id=?",
                           {*input.external_ref, id}));
  }
  TAVORO_TRY(insert_bill_lines(books, id, input));
  return get_bill(books, id);
}

}  // namespace

// Counts calendar days: 2024-01-31 with 30 days gives 2024-03-01. A result past the calendar is
// the error of the date arithmetic.
core::Result<std::string> bill_due_date(std::string_view issue_date, std::uint32_t terms_days) {
  return core::add_days(issue_date, terms_days);
}

// Looks up by reference alone and does not compare the input, so the bill found may have been made
// from different contents. No reference and no match both answer nothing; a malformed reference is
// an error.
core::Result<std::optional<Bill>> bill_under_reference(BooksContext& books,
                                                       const BillInput& input) {
  if (!input.external_ref) return std::nullopt;
  const std::optional<std::string> reference =
      TAVORO_TRY(parse_external_ref(std::optional<std::string_view>(*input.external_ref)));
  const std::optional<std::string> id = TAVORO_TRY(bill_with_reference(books, *reference));
  if (!id) return std::nullopt;
  return get_bill(books, *id);
}

core::Result<std::uint32_t> supplier_terms_days(BooksContext& books, std::string_view contact_id) {
  const Contact contact = TAVORO_TRY(get_contact(books, contact_id));
  return contact.payment_terms_days;
}

core::Status check_bill_lines(BooksContext& books, std::span<const PurchaseLineInput> lines) {
  TAVORO_TRY(check_purchase_lines(lines));
  for (const PurchaseLineInput& line : lines) {
    // A tracked item without an account is the one case that needs none, as its cost goes to
    // stock. An untracked item must bring an account, and an account given beside a tracked item
    // is checked like the others.
    bool needs_account = true;
    if (line.item_id) {
      const StockItem item = TAVORO_TRY(get_stock_item(books, *line.item_id));
      if (item.archived)
        TAVORO_TRY(refuse_bill_draft("Unarchive this stock item before purchasing it"));
      if (!item.track_quantity && !line.account_id) {
        TAVORO_TRY(refuse_bill_draft("Choose an expense or asset account for an untracked item"));
      }
      needs_account = line.account_id.has_value();
    } else if (!line.account_id) {
      TAVORO_TRY(refuse_bill_draft("Choose an account or stock item for every line"));
    }
    if (needs_account) TAVORO_TRY(check_bill_line_account(books, *line.account_id));
    TAVORO_TRY(check_bill_line_dims(books, line.dims));
  }
  return {};
}

core::Result<Bill> create_bill(BooksContext& books, const BillInput& given) {
  BillInput input = given;
  input.external_ref = TAVORO_TRY(parse_external_ref(
      given.external_ref ? std::optional<std::string_view>(*given.external_ref) : std::nullopt));
  std::string digest;
  if (input.external_ref) {
    // The digest is taken before preparation. A due date worked out from the supplier's terms is
    // therefore not part of it, and a repeat still matches after the terms have changed.
    digest = TAVORO_TRY(bill_input_digest(input));
    const std::optional<std::string> first =
        TAVORO_TRY(bill_made_with(books, *input.external_ref, digest));
    // A replay found here is answered without opening a write.
    if (first) return get_bill(books, *first);
  }
  // When the body succeeds, one of these two is set: the new bill, or the id of the one another
  // writer made.
  std::optional<Bill> made;
  std::string replayed_id;
  const WriteBody body = [&](BooksContext& inner) -> core::Status {
    if (input.external_ref) {
      // Another writer may have made it since the look-up above.
      const std::optional<std::string> first =
          TAVORO_TRY(bill_made_with(inner, *input.external_ref, digest));
      if (first) {
        replayed_id = *first;
        return {};
      }
    }
    // Preparation changes its argument, so it works on a copy and `input` stays as it was when the
    // digest was taken.
    BillInput prepared = input;
    const core::Amount total = TAVORO_TRY(prepare_bill_input(inner, prepared));
    made = TAVORO_TRY(insert_draft_bill(inner, prepared, total));
    if (input.external_ref) {
      // The digest is written in the same transaction as the bill. Otherwise a failure in between
      // could leave a reference in use with nothing to compare a repeat against.
      TAVORO_TRY(keep_external_ref_digest(inner, kBillRefFamily, *input.external_ref, digest));
    }
    return {};
  };
  TAVORO_TRY(write_transaction(books, body));
  if (made) return std::move(*made);
  return get_bill(books, replayed_id);
}

core::Result<Bill> update_draft_bill(BooksContext& books, std::string_view bill_id,
                                     const BillInput& given) {
  const WriteBody body = [&](BooksContext& inner) -> core::Status {
    // The status is read inside the transaction that writes, so the draft that is checked is the
    // draft that is changed.
    const Bill bill = TAVORO_TRY(get_bill(inner, bill_id));
    if (bill.status != BillStatus::Draft) {
      TAVORO_TRY(refuse_bill_draft(
          "Only a draft can be edited. Replace an open bill with a recorded reversal"));
    }
    BillInput input = given;
    // An edit cannot move a bill to another reference: the one in the input is dropped, and the
    // update below leaves the column alone, as it does the number and status.
    input.external_ref.reset();
    const core::Amount total = TAVORO_TRY(prepare_bill_input(inner, input));
    const std::string input_json = TAVORO_TRY(serialize_bill_input(input));
    TAVORO_TRY(sql_execute(
        inner.connection,
        "UPDATE bills SET contact_id=?,supplier_number=?,issue_date=?,due_date=?,total=?,"
        "input_json=?,attachment_id=?,branch_id=?,department_id=?,project_id=? WHERE id=?",
        {input.contact_id, sql_optional_text(input.supplier_number), input.issue_date,
         *input.due_date, total, input_json, sql_optional_text(input.attachment_id),
         sql_optional_text(input.dims.branch_id), sql_optional_text(input.dims.department_id),
         sql_optional_text(input.dims.project_id), bill.id}));
    TAVORO_TRY(insert_bill_lines(inner, bill.id, input));
    return {};
  };
  TAVORO_TRY(write_transaction(books, body));
  return get_bill(books, bill_id);
}

core::Status set_supplier_terms(BooksContext& books, std::string_view contact_id,
                                std::int64_t days) {
  // A negative value counts as a malformed field and is refused before a write is opened.
  if (days < 0) return std::unexpected(core::fields_error());
  const WriteBody body = [&](BooksContext& inner) -> core::Status {
    // The update below would quietly match no row for an unknown contact, so this look-up is what
    // refuses it. It also runs before the upper limit, so an unknown contact is reported first.
    TAVORO_TRY(get_contact(inner, contact_id));
    if (days > kMostSupplierTermsDays) {
      TAVORO_TRY(refuse_bill_draft("Payment terms must be at most 3,650 days"));
    }
    TAVORO_TRY(sql_execute(inner.connection, "UPDATE contacts SET payment_terms_days=? WHERE id=?",
                           {days, std::string(contact_id)}));
    return {};
  };
  return write_transaction(books, body);
}

}  // namespace tavoro::db
