// Building and posting the entry of a money record.
#include "db/books/money/record_money.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "db/base/store.hpp"
#include "db/base/text_rules.hpp"
#include "db/base/text_util.hpp"
#include "db/base/write_transaction.hpp"
#include "db/books/attachments/attachment_store.hpp"
#include "db/books/journal/entry_writer.hpp"
#include "db/sales_links/sales_links.hpp"

namespace tavoro::db {
namespace {

// Checked against the reference as it was entered, before trimmed_reference removes the white
// space around it.
constexpr std::size_t kMaxReferenceBytes = 256;

core::Status refuse_money(std::string_view message) {
  return std::unexpected(core::invalid_input(message));
}

// Wider than the role test used for recategorising: any asset, liability or equity account passes,
// whatever its role. This lets the payables account stand as the money side, which money_lines and
// the purchase branch depend on. Receivables accounts are refused separately.
bool is_money_account(const Account& account) {
  return account.type == core::AccountType::Asset || account.type == core::AccountType::Liability ||
         account.type == core::AccountType::Equity;
}

// The text ends up in the memo of the VAT line, as in "VAT Standard-rated". The final return
// covers a value outside the listed classes.
std::string_view tax_class_label(core::TaxClass tax_class) {
  switch (tax_class) {
    case core::TaxClass::Standard:
      return "Standard-rated";
    case core::TaxClass::Reduced:
      return "Reduced rate";
    case core::TaxClass::ZeroRated:
      return "Zero-rated";
    case core::TaxClass::Exempt:
      return "Exempt";
    case core::TaxClass::NonVat:
      return "No VAT";
  }
  return "";
}

// Each id must exist and have no entry yet. The check comes before the posting and stops at the
// first id that fails.
core::Status check_attachments_free(BooksContext& books, const std::vector<std::string>& ids) {
  for (const std::string& id : ids) {
    const std::optional<RowMap> row = TAVORO_TRY(
        query_first_row(books.connection, "SELECT entry_id FROM attachments WHERE id=?", {id}));
    if (!row) return refuse_money("Attachment not found");
    const std::optional<std::string> entry_id = TAVORO_TRY(row_text(*row, "entry_id"));
    if (entry_id) {
      return refuse_money("This receipt is already attached to another transaction");
    }
  }
  return {};
}

// Money line then category line, debit first; the contact goes on the category
// line, except for money into the payables account, which it settles.
std::vector<core::JournalLine> money_lines(const RecordMoneyInput& input, const Account& money,
                                           core::Amount signed_amount) {
  // A positive amount is a debit. Money in of 1000 gives money 1000 then category -1000; money out
  // of 1000 gives category 1000 then money -1000. The lines add up to zero either way.
  const core::Dims dims = input.dims.value_or(core::Dims{});
  core::JournalLine money_line{money.id, signed_amount, std::nullopt, std::nullopt, dims};
  core::JournalLine category_line{input.category_account_id, -signed_amount, std::nullopt,
                                  input.contact_id, dims};
  if (signed_amount > 0 && money.role == core::AccountRole::Payables) {
    // The money line has no contact at this point, so the swap also clears the contact on the
    // category line and it appears once in the entry.
    std::swap(money_line.contact_id, category_line.contact_id);
  }
  if (signed_amount < 0) return {std::move(category_line), std::move(money_line)};
  return {std::move(money_line), std::move(category_line)};
}

// A reference made up of white space counts as no reference at all.
std::optional<std::string> trimmed_reference(const std::optional<std::string>& reference) {
  if (!reference) return std::nullopt;
  const std::string_view trimmed = trim_white_space(*reference);
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

// Branch, department and project are filled separately, and a value already on a line is kept.
void fill_missing_dims(std::vector<core::JournalLine>& lines, const core::Dims& dims) {
  for (core::JournalLine& line : lines) {
    if (!line.dims.branch) line.dims.branch = dims.branch;
    if (!line.dims.department) line.dims.department = dims.department;
    if (!line.dims.project) line.dims.project = dims.project;
  }
}

}  // namespace

// Splits the VAT out of the category line, changing lines in place, and returns the figures for
// the VAT row. If 1150 comes in and check_vat_amount finds 1000 net and 150 VAT, the category line
// goes from -1150 to -1000 and a VAT line of -150 is added, so the entry still adds up to zero.
// The lines must already include one on the category account.
core::Result<VatAnalysis> check_vat_category(BooksContext& books,
                                             std::vector<core::JournalLine>& lines,
                                             const Account& category, core::Amount signed_amount,
                                             const core::VatIncluded& vat, std::string_view date) {
  constexpr core::AccountRole kVatRoles[] = {core::AccountRole::VatOutput,
                                             core::AccountRole::VatInput};
  const std::vector<Account> vat_accounts = TAVORO_TRY(vat_role_accounts(books, kVatRoles));
  for (const Account& vat_account : vat_accounts) {
    if (vat_account.id == category.id) {
      TAVORO_TRY(refuse_money("This is a VAT account. Choose the category the VAT is part of"));
    }
  }
  const bool money_out = signed_amount < 0;
  // The VAT is worked out on a positive gross amount; the direction is put back through money_out
  // when the lines are written.
  const core::Amount gross = money_out ? -signed_amount : signed_amount;
  const std::int64_t rate = TAVORO_TRY(vat_rate_of(books, vat, date));
  const core::CheckedVat checked = TAVORO_TRY(core::check_vat_amount(gross, vat, rate));

  // Direction gives the side first, then an income or expense category overrides it, by the same
  // rule that recategorize_in_write uses for the kind.
  VatSide side = money_out ? VatSide::Input : VatSide::Output;
  if (category.type == core::AccountType::Income) side = VatSide::Output;
  if (category.type == core::AccountType::Expense) side = VatSide::Input;

  const auto category_line = std::ranges::find_if(
      lines, [&](const core::JournalLine& line) { return line.account_id == category.id; });
  if (category_line == lines.end()) return std::unexpected(core::storage_error());
  category_line->amount = money_out ? checked.net : -checked.net;
  if (checked.net == 0) {
    TAVORO_TRY(refuse_money("The VAT must be less than the amount it is part of"));
  }
  // With zero VAT the entry keeps its two lines, yet the analysis is still returned, so the net
  // amount and tax class are recorded in the VAT row.
  if (checked.vat != 0) {
    const Account vat_account =
        TAVORO_TRY(account_for_role(books, side == VatSide::Output ? core::AccountRole::VatOutput
                                                                   : core::AccountRole::VatInput));
    // The line takes its contact and dims from the category line, and is complete before
    // push_back, which may move the vector's storage and make category_line invalid.
    core::JournalLine vat_line{vat_account.id, money_out ? checked.vat : -checked.vat,
                               "VAT " + std::string(tax_class_label(checked.tax_class)),
                               category_line->contact_id, category_line->dims};
    lines.push_back(std::move(vat_line));
  }
  // The usual way is output VAT on money in and input VAT on money out. A refund to a customer,
  // 1150 going out on an income account, is output VAT on money out, so its row holds -1000 net
  // and -150 VAT and lowers the sales figures.
  const bool usual_way = (side == VatSide::Output) != money_out;
  VatAnalysis analysis{side, checked};
  if (!usual_way) {
    analysis.checked.net = -checked.net;
    analysis.checked.vat = -checked.vat;
  }
  return analysis;
}

namespace {

// Every read the entry depends on (accounts, contact, attachments, the VAT
// category) is made inside the write, after the lock is held.
core::Result<core::SealedEntry> record_money_in_write(BooksContext& books,
                                                      const RecordMoneyInput& input,
                                                      const MoneyPurchaseRecorder& purchases) {
  // The amount has to be positive because the direction alone supplies the sign further down.
  if (input.amount < 1) TAVORO_TRY(refuse_money("Enter an amount greater than zero"));
  if (input.money_account_id == input.category_account_id) {
    TAVORO_TRY(refuse_money("Choose a category different from the money account"));
  }
  const Account money = TAVORO_TRY(get_active_account(books, input.money_account_id));
  const Account category = TAVORO_TRY(get_active_account(books, input.category_account_id));
  if (!is_money_account(money)) TAVORO_TRY(refuse_money("This is not a money account"));
  TAVORO_TRY(refuse_receivables_account(money.role));
  TAVORO_TRY(refuse_receivables_account(category.role));
  if (input.contact_id) {
    const bool known = TAVORO_TRY(contact_exists(books, *input.contact_id));
    if (!known) TAVORO_TRY(refuse_money("Contact not found"));
  }
  const core::Amount signed_amount =
      input.direction == MoneyDirection::In ? input.amount : -input.amount;
  // The reference is the record's own check whichever side books it.
  if (input.reference) TAVORO_TRY(check_text_limit(*input.reference, kMaxReferenceBytes));
  // Money out with evidence, or out of the payables account, is booked entirely by the purchase
  // recorder. This return comes before the attachment, VAT and memo steps below, so none of them
  // applies to such a record.
  if (signed_amount < 0 && (input.evidence || money.role == core::AccountRole::Payables)) {
    return purchases.record_purchase(books, input, money, category);
  }

  std::vector<core::JournalLine> lines = money_lines(input, money, signed_amount);
  TAVORO_TRY(check_attachments_free(books, input.attachment_ids));
  // Money out with evidence has already left through the purchase recorder, so evidence that gets
  // this far belongs to money in.
  if (input.evidence) TAVORO_TRY(refuse_money("Purchase evidence only applies to money out"));
  // A blank memo gives way to the category's name, while a memo with text is kept as entered,
  // spaces included.
  const bool memo_given = input.memo && !trim_white_space(*input.memo).empty();
  std::optional<VatAnalysis> analysis;
  if (input.vat) {
    // Has to run before the lines are moved into the draft, since it rewrites the category line
    // and may add a third one.
    analysis = TAVORO_TRY(
        check_vat_category(books, lines, category, signed_amount, *input.vat, input.date));
  }

  core::JournalDraft draft;
  draft.date = input.date;
  draft.memo = memo_given ? *input.memo : category.name;
  draft.source = core::EntrySource::Quick;
  draft.source_ref = trimmed_reference(input.reference);
  draft.lines = std::move(lines);
  fill_missing_dims(draft.lines, input.dims.value_or(core::Dims{}));

  core::SealedEntry entry = TAVORO_TRY(post_entry_with_approval(books, std::move(draft)));
  // The analysis is set only when input.vat is, so dereferencing input.vat here is valid. The row
  // needs the posted entry's id and therefore follows the posting.
  if (analysis)
    TAVORO_TRY(write_entry_vat(books, entry.meta.id, *analysis, input.amount, *input.vat));
  for (const std::string& attachment : input.attachment_ids) {
    TAVORO_TRY(check_attachment_access(books, attachment, entry.meta.id));
  }
  return entry;
}

}  // namespace

// Stores the single VAT row of an entry, with output as a sale and input as a purchase, then
// passes the rate and VAT amount on to record_vat_override. The amounts are taken as
// check_vat_category left them, so a refund's row is already negative.
core::Status write_entry_vat(BooksContext& books, std::string_view entry_id,
                             const VatAnalysis& analysis, core::Amount amount,
                             const core::VatIncluded& vat) {
  const core::CheckedVat row = analysis.checked;
  TAVORO_TRY(insert_entry_vat(books, entry_id,
                              analysis.side == VatSide::Output ? VatKind::Sale : VatKind::Purchase,
                              std::span(&row, 1)));
  return record_vat_override(books, entry_id, amount, vat, row.rate_bps, row.vat);
}

core::Result<core::SealedEntry> record_money(BooksContext& books, const RecordMoneyInput& input,
                                             const MoneyPurchaseRecorder& purchases) {
  std::optional<core::SealedEntry> posted;
  // Everything runs in one write transaction, and the entry leaves the callback through the
  // captured optional, which is read only after the transaction has succeeded.
  TAVORO_TRY(write_transaction(books, [&](BooksContext& inner) -> core::Status {
    posted = TAVORO_TRY(record_money_in_write(inner, input, purchases));
    return {};
  }));
  return std::move(*posted);
}

}  // namespace tavoro::db
