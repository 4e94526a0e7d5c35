/*
 * Turns withholding records into JSON and back. One table of members per record type drives the
 * reading, while the serializers write their keys by hand, so a renamed key has to change in both
 * places. Command arguments go through the checked readers and return their errors as they are;
 * stored text is parsed with duplicate keys refused, and a failure to read it becomes a storage
 * error. The settings are kept as one JSON text under a single meta key, and saving them also
 * writes an audit event.
 */
#include <nlohmann/json.hpp>

#include "core/arg_record.hpp"
#include "core/optional_json.hpp"
#include "core/result.hpp"
#include "core/strict_json.hpp"
#include "db/base/audit.hpp"
#include "db/base/store.hpp"
#include "db/purchases/payments/payment_records.hpp"
#include "db/purchases/withholding/bill_withholding.hpp"
#include "db/purchases/withholding/withholding_certificates.hpp"
#include "db/purchases/withholding/withholding_records.hpp"

namespace tavoro::db {

namespace {

const AuditAction kAuditWithholdingSettings{"withholding.settings", kAuditOpen};

}  // namespace

// The JSON keys and the reader of each member, chosen by the tag's type. The reading is strict: a
// missing key, an extra key or a value of the wrong type refuses the whole record, for the stored
// settings as well as for a command.
constexpr auto record_fields(core::RecordTag<WithholdingSettings>) {
  using R = WithholdingSettings;
  return core::fields(core::member<&R::vat_agent, core::as_bool>("vatAgent"),
                      core::member<&R::income_codes, core::as_text_list>("incomeCodes"));
}

// The same four keys that `wht_election_json` writes. Stored elections are read through this table
// too, so a key added here without a plan for existing rows would make them unreadable.
constexpr auto record_fields(core::RecordTag<BillWithholdingElection>) {
  using R = BillWithholdingElection;
  return core::fields(core::member<&R::code, core::as_text>("code"),
                      core::member<&R::line_index, core::as_int<std::uint64_t>>("lineIndex"),
                      core::member<&R::amount_override, core::as_amount>("amountOverride"),
                      core::member<&R::note, core::as_text>("note"));
}

constexpr auto record_fields(core::RecordTag<BillWithholding>) {
  using R = BillWithholding;
  return core::fields(
      core::member<&R::bill_id, core::as_identifier>("billId"),
      core::member<&R::elections, core::as_list<core::as_record<BillWithholdingElection>>>(
          "elections"));
}

// Gives the purchase line reader a constant name that can be passed as a template argument to
// `as_list` below, so draft lines read exactly as purchase lines do.
constexpr auto as_draft_line = read_purchase_line;

constexpr auto record_fields(core::RecordTag<DraftBillWithholding>) {
  using R = DraftBillWithholding;
  return core::fields(
      core::member<&R::lines, core::as_list<as_draft_line>>("lines"),
      core::member<&R::elections, core::as_list<core::as_record<BillWithholdingElection>>>(
          "elections"));
}

constexpr auto record_fields(core::RecordTag<CustomerWithholdingInput>) {
  using R = CustomerWithholdingInput;
  return core::list_fields(
      core::member<&R::invoice_id, core::as_identifier>("invoiceId"),
      core::member<&R::date, core::as_date>("date"),
      core::member<&R::money_account_id, core::as_identifier>("moneyAccountId"),
      core::member<&R::cash, core::as_amount>("cash"),
      core::member<&R::payment_reference, core::as_text>("paymentReference"),
      core::member<&R::taxable, core::as_amount>("taxable"),
      core::member<&R::amount_override, core::as_amount>("amountOverride"),
      core::member<&R::note, core::as_text>("note"),
      core::member<&R::certificate_number, core::as_text>("certificateNumber"),
      core::member<&R::request_key, core::as_text>("requestKey"));
}

constexpr auto record_fields(core::RecordTag<WithholdingExportQuery>) {
  using R = WithholdingExportQuery;
  return core::list_fields(core::member<&R::from, core::as_date>("from"),
                           core::member<&R::to, core::as_date>("to"),
                           core::member<&R::kind, core::as_text>("kind"));
}

namespace {

// Absent optional members are still written, so an election has the same four keys whatever was
// filled in, as the strict reader expects when the row is read back.
core::Json wht_election_json(const BillWithholdingElection& election) {
  core::Json out = core::Json::object();
  out["code"] = election.code;
  out["lineIndex"] = core::optional_json(election.line_index);
  out["amountOverride"] = core::optional_json(election.amount_override);
  out["note"] = core::optional_json(election.note);
  return out;
}

}  // namespace

core::Json serialize_withholding_settings(const WithholdingSettings& settings) {
  core::Json out = core::Json::object();
  out["vatAgent"] = settings.vat_agent;
  // The list goes out as held: order and repeated codes are kept, nothing is sorted or merged
  // here.
  out["incomeCodes"] = settings.income_codes;
  return out;
}

core::Json serialize_elections(const std::vector<BillWithholdingElection>& elections) {
  core::Json out = core::Json::array();
  for (const BillWithholdingElection& election : elections) {
    out.push_back(wht_election_json(election));
  }
  return out;
}

// Elections go through `serialize_elections`, so they have the same shape here as in a stored row.
core::Json serialize_bill_withholding(const BillWithholding& withholding) {
  core::Json out = core::Json::object();
  out["billId"] = withholding.bill_id;
  out["elections"] = serialize_elections(withholding.elections);
  return out;
}

// Writes the figures as the preview holds them; no sum is worked out or checked here, so
// `withheld` and the deduction amounts agree only if the preview was built that way.
core::Json serialize_withholding_preview(const WithholdingPreview& preview) {
  core::Json deductions = core::Json::array();
  for (const WithholdingDeduction& deduction : preview.deductions) {
    core::Json row = core::Json::object();
    row["billId"] = deduction.bill_id;
    row["code"] = deduction.code;
    // The kind is an enum in memory and goes out as the pack's word for it, so callers never see
    // its number.
    row["kind"] = pack_ke::wht_kind_word(deduction.kind);
    row["taxable"] = deduction.taxable;
    row["rateBps"] = deduction.rate_bps;
    row["amount"] = deduction.amount;
    row["note"] = core::optional_json(deduction.note);
    deductions.push_back(std::move(row));
  }
  core::Json out = core::Json::object();
  out["gross"] = preview.gross;
  out["cash"] = preview.cash;
  out["withheld"] = preview.withheld;
  out["deductions"] = std::move(deductions);
  out["warnings"] = preview.warnings;
  return out;
}

// Without the command input check, because `read_stored_elections` uses it on text that came from
// the database and not from a caller.
core::Result<std::vector<BillWithholdingElection>> read_elections_value(const core::Json& value) {
  return core::as_list<core::as_record<BillWithholdingElection>>(value);
}

core::Result<WithholdingSettings> read_withholding_settings_argument(const core::Json& argument) {
  return core::read_checked_record<WithholdingSettings>(argument);
}

core::Result<BillWithholding> read_bill_withholding_argument(const core::Json& argument) {
  return core::read_checked_record<BillWithholding>(argument);
}

core::Result<std::vector<BillAllocation>> read_bill_allocations_argument(
    const core::Json& argument) {
  return core::read_checked_value<core::as_list<core::as_record<BillAllocation>>>(argument);
}

core::Result<DraftBillWithholding> read_draft_bill_withholding_argument(
    const core::Json& argument) {
  return core::read_checked_record<DraftBillWithholding>(argument);
}

core::Result<CustomerWithholdingInput> read_customer_withholding_input(const core::Json& argument) {
  return core::read_checked_record<CustomerWithholdingInput>(argument);
}

core::Result<WithholdingExportQuery> read_withholding_export_query(const core::Json& argument) {
  return core::read_checked_record<WithholdingExportQuery>(argument);
}

// Writes the same ten keys as the record's member table, so a key changed in one must change in
// the other. The result can be an error because turning the JSON into text can fail.
core::Result<std::string> customer_withholding_input_json(const CustomerWithholdingInput& input) {
  core::Json out = core::Json::object();
  out["invoiceId"] = input.invoice_id;
  out["date"] = input.date;
  out["moneyAccountId"] = input.money_account_id;
  out["cash"] = input.cash;
  out["paymentReference"] = core::optional_json(input.payment_reference);
  out["taxable"] = input.taxable;
  out["amountOverride"] = core::optional_json(input.amount_override);
  out["note"] = core::optional_json(input.note);
  out["certificateNumber"] = input.certificate_number;
  out["requestKey"] = input.request_key;
  return compact_json_text(out);
}

// Bad JSON, a repeated key and a wrong shape all give the same storage error: the reader's own
// message is dropped, since it would speak of input the user never sent.
core::Result<std::vector<BillWithholdingElection>> read_stored_elections(std::string_view text) {
  const auto parsed = core::parse_json_refusing_duplicates(text);
  if (!parsed) return std::unexpected(core::storage_error());
  auto elections = read_elections_value(*parsed);
  if (!elections) return std::unexpected(core::storage_error());
  // Moves the vector out of the result, which is about to be destroyed, instead of copying it.
  return std::move(*elections);
}

// There are three outcomes: nothing stored gives the defaults, readable text gives the settings,
// and unreadable text is an error. Damaged settings never fall back to the defaults, which would
// silently stop withholding.
core::Result<WithholdingSettings> load_withholding_settings(BooksContext& books) {
  const std::optional<std::string> stored =
      TAVORO_TRY(get_meta_value(books, kWithholdingSettingsKey));
  if (!stored) return WithholdingSettings{};
  // Text naming `vatAgent` twice, once true and once false, is refused here; otherwise one of the
  // two would be picked without notice.
  const auto parsed = core::parse_json_refusing_duplicates(*stored);
  if (!parsed) return std::unexpected(core::storage_error());
  auto settings = core::read_record<WithholdingSettings>(*parsed);
  if (!settings) return std::unexpected(core::storage_error());
  return std::move(*settings);
}

// Saves what it is given without comparing the income codes with the code table, so that check
// belongs before this call.
core::Status save_withholding_settings(BooksContext& books, const WithholdingSettings& settings) {
  // Built once and used for both the stored text and the audit detail, so the two cannot differ.
  const core::Json value = serialize_withholding_settings(settings);
  const std::string text = TAVORO_TRY(compact_json_text(value));
  // A failed write returns here, so no audit event is written for settings that were not stored.
  TAVORO_TRY(set_meta_value(books, kWithholdingSettingsKey, text));
  return write_audit_log(books, kAuditWithholdingSettings, core::Json{{"settings", value}});
}

}  // namespace tavoro::db
