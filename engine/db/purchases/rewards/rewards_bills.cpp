/*
 * Turns a batch of Rewards payouts into bills within one write. The command reads its JSON
 * argument into typed records, checks the book and the batch as a whole, then takes the payouts in
 * order: each is judged, matched to its payee, and either found as an earlier bill or created. The
 * `seen` set is shared across the batch, so a reference repeated inside it is refused. The notes
 * text is stored on a new bill and compared on a later import, which makes it the payout's
 * fingerprint.
 */
#include "db/purchases/rewards/rewards_bills.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>
#include <utility>

#include "core/arg_record.hpp"
#include "core/identifier.hpp"
#include "core/result.hpp"
#include "core/strict_json.hpp"
#include "core/vat_amount.hpp"
#include "db/base/audit.hpp"
#include "db/base/store.hpp"
#include "db/base/text_util.hpp"
#include "db/base/write_transaction.hpp"
#include "db/books/company/company.hpp"
#include "db/books/company/module_switches.hpp"
#include "db/purchases/bills/bill_record.hpp"
#include "db/purchases/bills/create_bill.hpp"
#include "db/purchases/withholding/bill_withholding.hpp"

namespace tavoro::db {

namespace {

// Written once for a batch, not once for a bill.
const AuditAction kAuditRewardsBillsImported{"rewards.bills_imported", kAuditOpen};

}  // namespace

// The names match the keys rewards_import_notes writes, but that function lists them by hand. A
// field added only here would be read yet left out of the comparison with earlier bills.
constexpr auto record_fields(core::RecordTag<RewardPayout>) {
  using R = RewardPayout;
  return core::fields(core::member<&R::external_reference, core::as_text>("externalReference"),
                      core::member<&R::supplier_reference, core::as_text>("supplierReference"),
                      core::member<&R::date, core::as_date>("date"),
                      core::member<&R::currency, core::as_text>("currency"),
                      core::member<&R::gross, core::as_amount>("gross"),
                      core::member<&R::withholding, core::as_amount>("withholding"),
                      core::member<&R::net, core::as_amount>("net"),
                      core::member<&R::acquisition, core::as_amount>("acquisition"),
                      core::member<&R::service_cost, core::as_amount>("serviceCost"),
                      core::member<&R::memo, core::as_text>("memo"));
}

// The withholding code is read as plain text and first used when a payout with tax withheld is
// saved, so a wrong code on a payee with nothing withheld goes unnoticed here.
constexpr auto record_fields(core::RecordTag<RewardsPayee>) {
  using R = RewardsPayee;
  return core::fields(core::member<&R::supplier_reference, core::as_text>("supplierReference"),
                      core::member<&R::contact_id, core::as_identifier>("contactId"),
                      core::member<&R::withholding_code, core::as_text>("withholdingCode"));
}

namespace {

// Payouts carry keys of the programme's own that the import does not use.
core::Result<RewardPayout> as_reward_payout(const core::Json& value) {
  return core::read_record<RewardPayout>(value, core::UnknownMembers::Ignored);
}

}  // namespace

// Stands below as_reward_payout and the payee's field list because it names both; moving it above
// them would not compile.
constexpr auto record_fields(core::RecordTag<RewardsBillImport>) {
  using R = RewardsBillImport;
  return core::fields(
      core::member<&R::bills, core::as_list<as_reward_payout>>("bills"),
      core::member<&R::payees, core::as_list<core::as_record<RewardsPayee>>>("payees"),
      core::member<&R::acquisition_account_id, core::as_identifier>("acquisitionAccountId"),
      core::member<&R::service_account_id, core::as_identifier>("serviceAccountId"));
}

namespace {

// Counted in bytes, so a reference in multi-byte letters reaches the limit with fewer than 160
// characters. 160 bytes pass and 161 are refused.
constexpr std::size_t kMostPayoutReferenceBytes = 160;
// Part of the text compared on re-import: with another heading, bills already imported would be
// refused as different instead of being found.
constexpr std::string_view kRewardsNotesHeading = "Tavoro Rewards import";
constexpr std::string_view kRewardsTooMany = "Import at most 500 Rewards bills at once";
constexpr std::string_view kRewardsNotShillings = "Import Rewards into a Kenya shilling book";
constexpr std::string_view kRewardsPayeeTwice = "Map each Rewards payee once";
constexpr std::string_view kRewardsNeedReference = "A payout reference is required";
// Shared by the checks of check_payout_figures, the repeated reference among them.
constexpr std::string_view kRewardsFigures = "The Rewards bill figures don't add up";
constexpr std::string_view kRewardsUnmapped = "Map every Rewards payee to a supplier";
constexpr std::string_view kRewardsDuplicates = "Duplicate Rewards references need review";
constexpr std::string_view kRewardsDifferent =
    "This payout reference already has different bill details";

// T is the value type of the caller's Result, and void gives a plain Status.
template <class T = void>
std::expected<T, core::EngineError> refuse_rewards(std::string_view message) {
  return std::unexpected(core::invalid_input(message));
}

// The payout's figures, in the order they are judged.
core::Status check_payout_figures(const RewardPayout& payout, std::set<std::string>& seen) {
  // Without this, a second RW-1 in the batch would find the bill the first had just made and be
  // reported as an earlier import.
  if (!seen.insert(payout.external_reference).second) return refuse_rewards(kRewardsFigures);
  // The currency must match exactly, so "kes" is refused. A gross of at least 1 also means the two
  // parts cannot both be zero once they add up to it.
  if (payout.currency != "KES" || payout.gross < 1) return refuse_rewards(kRewardsFigures);
  const core::Amount parts[] = {payout.withholding, payout.net, payout.acquisition,
                                payout.service_cost};
  // Signs come before sums: a withholding of -1 with a net of 10,001 would otherwise balance
  // against a gross of 10,000.
  if (std::ranges::any_of(parts, [](core::Amount part) { return part < 0; })) {
    return refuse_rewards(kRewardsFigures);
  }
  // Subtracts in the wide type and narrows afterwards: 10,000 less 500 must be the stated net of
  // 9,500. As net is not negative, the tax withheld cannot exceed the gross.
  const core::Amount paid_out =
      TAVORO_TRY(core::safe_amount(core::Wide(payout.gross) - payout.withholding));
  if (paid_out != payout.net) return refuse_rewards(kRewardsFigures);
  // 7,000 and 3,000 must make the gross of 10,000; a sum that overflows is returned as an error by
  // add_amounts.
  const core::Amount split = TAVORO_TRY(core::add_amounts(payout.acquisition, payout.service_cost));
  if (split != payout.gross) return refuse_rewards(kRewardsFigures);
  return {};
}

// Quantity 1 makes the unit price the whole line amount, and the non-VAT class keeps the bill
// total equal to the payout's gross.
PurchaseLineInput rewards_line(const std::string& account_id, std::string_view description,
                               core::Amount amount) {
  PurchaseLineInput line;
  line.account_id = account_id;
  line.description = std::string(description);
  line.quantity = 1;
  line.unit_price = amount;
  line.tax_class = core::TaxClass::NonVat;
  return line;
}

// The stored input of an earlier bill; unreadable is the book's fault.
core::Result<BillInput> stored_bill_input(std::string_view text) {
  const auto value = core::parse_json_refusing_duplicates(text);
  if (!value) return std::unexpected(core::storage_error());
  auto input = parse_bill_input(*value);
  // The parser's own error would speak of input the caller did not send, so it is replaced by a
  // storage error.
  if (!input) return std::unexpected(core::storage_error());
  return std::move(*input);
}

// The bill an earlier import made for the reference, or none.
core::Result<std::optional<std::string>> earlier_rewards_bill(BooksContext& books,
                                                              const RewardPayout& payout,
                                                              const RewardsPayee& payee,
                                                              const std::string& notes) {
  // Looks by supplier number alone, whatever the bill's supplier, so a bill typed by hand with the
  // same number is found too and must then pass the comparison below.
  const auto rows = TAVORO_TRY(
      query_all_rows(books.connection, "SELECT id,input_json FROM bills WHERE supplier_number=?",
                     {payout.external_reference}));
  if (rows.empty()) return std::optional<std::string>();
  if (rows.size() > 1) return refuse_rewards<std::optional<std::string>>(kRewardsDuplicates);
  const std::string_view text = TAVORO_TRY(row_str(rows.front(), "input_json"));
  const BillInput input = TAVORO_TRY(stored_bill_input(text));
  // The notes hold all the payout's fields, so a changed amount or memo shows up here without
  // reading the bill's lines. The contact is not in the notes and needs its own comparison:
  // mapping P-1 to another contact is refused.
  if (input.contact_id != payee.contact_id || input.notes != notes) {
    return refuse_rewards<std::optional<std::string>>(kRewardsDifferent);
  }
  const std::string_view id = TAVORO_TRY(row_str(rows.front(), "id"));
  if (!core::check_identifier(id)) return std::unexpected(core::storage_error());
  return std::optional<std::string>(id);
}

// The order of checks decides which message the user gets: reference, figures, payee, then earlier
// bill. Nothing is written before create_bill. A failure after it, such as an unknown withholding
// code, leaves the new bill for the caller's transaction to undo.
core::Result<RewardsImportedBill> import_one_payout(BooksContext& books, const RewardPayout& payout,
                                                    std::span<const RewardsPayee> payees,
                                                    const std::string& acquisition_account_id,
                                                    const std::string& service_account_id,
                                                    std::set<std::string>& seen) {
  const std::string& reference = payout.external_reference;
  if (reference.size() > kMostPayoutReferenceBytes) {
    return refuse_rewards<RewardsImportedBill>(core::kTextTooLong);
  }
  // Trimmed for this test only; the reference is stored and looked up with its spaces as given.
  if (trim_white_space(reference).empty()) {
    return refuse_rewards<RewardsImportedBill>(kRewardsNeedReference);
  }
  TAVORO_TRY(check_payout_figures(payout, seen));
  // Takes the first match. The command has already refused a payee mapped twice, but a direct
  // caller of import_rewards_bills has to see to that itself.
  const auto payee =
      std::ranges::find(payees, payout.supplier_reference, &RewardsPayee::supplier_reference);
  if (payee == payees.end()) return refuse_rewards<RewardsImportedBill>(kRewardsUnmapped);
  const std::string notes = TAVORO_TRY(rewards_import_notes(payout));
  const std::optional<std::string> earlier =
      TAVORO_TRY(earlier_rewards_bill(books, payout, *payee, notes));
  // An earlier bill is returned as it stands: its withholding election is neither compared nor
  // saved again.
  if (earlier) return RewardsImportedBill{reference, *earlier, false};

  BillInput input;
  input.contact_id = payee->contact_id;
  input.supplier_number = reference;
  input.issue_date = payout.date;
  // A payout has one date, so the bill falls due on the day it is issued.
  input.due_date = payout.date;
  input.notes = notes;
  // A part of zero makes no line. The parts add up to a gross of at least 1, so the bill still has
  // one line or two.
  if (payout.acquisition != 0) {
    input.lines.push_back(
        rewards_line(acquisition_account_id, "Rewards acquisition", payout.acquisition));
  }
  if (payout.service_cost != 0) {
    input.lines.push_back(
        rewards_line(service_account_id, "Partner first-line support", payout.service_cost));
  }
  // Comes before the election, which is saved under the new bill's id.
  const Bill bill = TAVORO_TRY(create_bill(books, input));
  if (payout.withholding > 0) {
    BillWithholdingElection election;
    election.code = payee->withholding_code;
    // The withheld figure is passed on as reported, 500 in a payout of 10,000, beside the payee's
    // code.
    election.amount_override = payout.withholding;
    election.note = "Approved Rewards payout " + reference;
    TAVORO_TRY(save_bill_withholding(books, BillWithholding{bill.id, {election}}));
  }
  return RewardsImportedBill{reference, bill.id, true};
}

core::Status check_rewards_book(BooksContext& books, const RewardsBillImport& batch) {
  const bool withholds = std::ranges::any_of(
      batch.bills, [](const RewardPayout& payout) { return payout.withholding > 0; });
  // Asked only when some payout has tax withheld, so a batch without any imports with the module
  // off.
  if (withholds) TAVORO_TRY(feature_enabled(books, "withholding"));
  // The two lists are counted apart: 500 payouts with 500 payees pass, while one payout with 501
  // payees is refused.
  if (batch.bills.size() > kMostRewardsPayouts || batch.payees.size() > kMostRewardsPayouts) {
    return refuse_rewards(kRewardsTooMany);
  }
  const std::optional<Company> company = TAVORO_TRY(get_company(books));
  // A book with no company record gets the same refusal as one in another currency.
  if (!company || company->currency != "KES") return refuse_rewards(kRewardsNotShillings);
  // Holds views into the batch's own strings, which outlive this set.
  std::set<std::string_view> mapped;
  for (const RewardsPayee& payee : batch.payees) {
    if (!mapped.insert(payee.supplier_reference).second) return refuse_rewards(kRewardsPayeeTwice);
  }
  return {};
}

core::Result<core::Json> import_rewards_bills_command(BooksContext& books, std::string_view,
                                                      std::span<const core::Json> args) {
  const RewardsBillImport batch = TAVORO_TRY(read_rewards_bill_import(argument_at(args, 0)));
  TAVORO_TRY(check_rewards_book(books, batch));
  std::vector<RewardsImportedBill> imported;
  const WriteBody body = [&](BooksContext& inner) -> core::Status {
    // Made inside the body so that a run of it starts empty; references left from an earlier run
    // would be refused as repeats.
    std::set<std::string> seen;
    imported = TAVORO_TRY(import_rewards_bills(inner, batch.bills, batch.payees,
                                               batch.acquisition_account_id,
                                               batch.service_account_id, seen));
    return {};
  };
  // `imported` is filled by the body and read only once the write has succeeded, so no ids of
  // undone bills are returned.
  TAVORO_TRY(write_transaction(books, body));
  return rewards_imported_bills_json(imported);
}

}  // namespace

core::Result<RewardsBillImport> read_rewards_bill_import(const core::Json& argument) {
  return core::read_checked_record<RewardsBillImport>(argument);
}

core::Result<std::string> rewards_import_notes(const RewardPayout& payout) {
  // Key order, spelling and values all belong to the compared text, so a change to any of them
  // makes earlier bills fail the match. JSON escapes line breaks in the memo, which keeps the
  // notes at two lines.
  const core::Json text = {{"externalReference", payout.external_reference},
                           {"supplierReference", payout.supplier_reference},
                           {"date", payout.date},
                           {"currency", payout.currency},
                           {"gross", payout.gross},
                           {"withholding", payout.withholding},
                           {"net", payout.net},
                           {"acquisition", payout.acquisition},
                           {"serviceCost", payout.service_cost},
                           {"memo", payout.memo}};
  const std::string compact = TAVORO_TRY(compact_json_text(text));
  return std::string(kRewardsNotesHeading) + "\n" + compact;
}

core::Result<std::vector<RewardsImportedBill>> import_rewards_bills(
    BooksContext& books, std::span<const RewardPayout> payouts,
    std::span<const RewardsPayee> payees, const std::string& acquisition_account_id,
    const std::string& service_account_id, std::set<std::string>& seen) {
  std::vector<RewardsImportedBill> imported;
  imported.reserve(payouts.size());
  // The first refusal ends the batch, and bills already made for earlier payouts are undone only
  // if the caller's transaction rolls back.
  for (const RewardPayout& payout : payouts) {
    RewardsImportedBill one = TAVORO_TRY(
        import_one_payout(books, payout, payees, acquisition_account_id, service_account_id, seen));
    imported.push_back(std::move(one));
  }
  core::Json references = core::Json::array();
  for (const RewardsImportedBill& bill : imported) references.push_back(bill.external_reference);
  // Lists found bills as well as new ones. An empty batch still writes its event, with an empty
  // list.
  TAVORO_TRY(write_audit_log(books, kAuditRewardsBillsImported, {{"references", references}}));
  return imported;
}

core::Json rewards_imported_bills_json(std::span<const RewardsImportedBill> bills) {
  core::Json list = core::Json::array();
  for (const RewardsImportedBill& bill : bills) {
    list.push_back({{"externalReference", bill.external_reference},
                    {"billId", bill.bill_id},
                    {"created", bill.created}});
  }
  return list;
}

BindingTable rewards_bills_bindings() {
  // Static, so the array outlives the call and the returned table can refer to it.
  static constexpr MethodBinding kBindings[] = {
      {"importRewardsBills", import_rewards_bills_command},
  };
  return kBindings;
}

}  // namespace tavoro::db
