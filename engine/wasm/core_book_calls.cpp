// Books and reports computations of the core module: statements from balances,
// rule matching and CSV text, read from the screens' plain records.
#include <algorithm>
#include <nlohmann/json.hpp>
#include <vector>

#include "core/account_type.hpp"
#include "core/arg_record.hpp"
#include "core/bank_rules.hpp"
#include "core/csv_rows.hpp"
#include "core/report_rows.hpp"
#include "core/result.hpp"
#include "wasm/core_calls.hpp"
#include "wasm/module_args.hpp"

// The screens' plain records, declared beside the core types they fill (the
// reader finds a record's member list by the record's namespace); internal to
// this module.
namespace tavoro::core {

// Serves two callers: the ReportAccount member list below uses it as the reader for "type", and
// natural_balance calls it directly. A text that parse_account_type does not recognise gets the
// same fields error as any malformed argument.
static Result<AccountType> read_account_type(const Json& value) {
  const std::string word = TAVORO_TRY(as_text(value));
  const auto type = parse_account_type(word);
  if (!type) return std::unexpected(fields_error());
  return *type;
}

// Each entry ties a JSON member name to the field it fills and the reader that checks it. None is
// marked Presence::Optional, unlike a rule's priority below.
static constexpr auto record_fields(RecordTag<ReportAccount>) {
  using A = ReportAccount;
  return fields(member<&A::id, as_text>("id"), member<&A::code, as_text>("code"),
                member<&A::name, as_text>("name"), member<&A::type, read_account_type>("type"));
}

// A rule as the screens pass it: its condition as stored, its priority 0 when
// absent.
static constexpr auto record_fields(RecordTag<BankRule>) {
  using R = BankRule;
  return fields(member<&R::match, rule_match_from_json>("match"),
                member<&R::priority, wasm::read_integer>("priority", Presence::Optional));
}

// The screens call the bounds "from" and "to", while the core fields are start and end.
// balances_by_account reads this record through read_options.
static constexpr auto record_fields(RecordTag<ReportPeriod>) {
  using P = ReportPeriod;
  return fields(member<&P::start, as_text>("from"), member<&P::end, as_text>("to"));
}

}  // namespace tavoro::core

namespace tavoro::wasm::core_calls {
namespace {

// A list of at most `limit` items, each read by `read_item`.
template <class T, class Reader>
Result<std::vector<T>> read_items(const Json& value, std::uint64_t limit, Reader read_item) {
  const Json* list = TAVORO_TRY(read_list(value));
  // Comes before the reserve, so an oversized list is refused before memory is set aside for its
  // items.
  TAVORO_TRY(core::check_input_size(list->size(), limit));
  std::vector<T> items;
  items.reserve(list->size());
  for (const Json& item : *list) {
    // The first item that fails ends the whole read with its error, so a caller never gets a
    // partial list.
    T read = TAVORO_TRY(read_item(item));
    items.push_back(std::move(read));
  }
  return items;
}

// Chart rows as the screens hold them; members other than these are ignored.
Result<core::ReportAccount> read_account(const Json& value) {
  return core::read_record<core::ReportAccount>(value, core::UnknownMembers::Ignored);
}

Result<std::vector<core::ReportAccount>> read_accounts(const Json& value) {
  return read_items<core::ReportAccount>(value, core::kMaxReportInputs, read_account);
}

// {accountId: signed balance}.
Result<core::Balances> read_balances(const Json& value) {
  // items() also walks lists, using positions as keys: without this check [5, 7] would be read as
  // balances of accounts "0" and "1", and null as no balances at all.
  if (!value.is_object()) return std::unexpected(core::fields_error());
  TAVORO_TRY(core::check_input_size(value.size(), core::kMaxReportInputs));
  core::Balances balances;
  for (const auto& [account_id, amount] : value.items()) {
    const core::Amount balance = TAVORO_TRY(read_amount_value(amount));
    balances.set(account_id, balance);
  }
  return balances;
}

Result<core::ReportEntryLine> read_entry_line(const Json& value) {
  core::ReportEntryLine line;
  line.account_id = TAVORO_TRY(read_text(member(value, "accountId")));
  line.amount = TAVORO_TRY(read_amount_value(member(value, "amount")));
  return line;
}

Result<core::ReportEntry> read_entry(const Json& value) {
  core::ReportEntry entry;
  entry.date = TAVORO_TRY(read_text(member(value, "date")));
  // The limit here counts the lines of one entry; balances_by_account applies the same limit
  // separately to the number of entries.
  entry.lines = TAVORO_TRY(read_items<core::ReportEntryLine>(
      member(value, "lines"), core::kMaxReportInputs, read_entry_line));
  return entry;
}

// Description and source have an empty text to fall back on, while counterparty stays an optional,
// so the matcher can tell none from an empty one. The amount has no fallback.
Result<core::RuleLine> read_rule_line(const Json& value) {
  core::RuleLine line;
  line.description = TAVORO_TRY(read_text_or(member(value, "description"), ""));
  line.counterparty = TAVORO_TRY(read_optional_text(member(value, "counterparty")));
  line.source = TAVORO_TRY(read_text_or(member(value, "source"), ""));
  line.amount = TAVORO_TRY(read_amount_value(member(value, "amount")));
  return line;
}

Result<core::BankRule> read_bank_rule(const Json& value) {
  return core::read_record<core::BankRule>(value, core::UnknownMembers::Ignored);
}

// A cell as text: texts as they are, numbers in JSON's form, nothing for null.
Result<std::string> read_cell(const Json& value) {
  if (value.is_string()) return value.get_ref<const std::string&>();
  // An empty cell is kept rather than skipped, so the cells after it stay in their columns.
  if (value.is_null()) return std::string();
  if (value.is_number() || value.is_boolean()) {
    // The indent of -1 adds no line breaks. The number 12.5 becomes the text 12.5, and a boolean
    // becomes true or false.
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
  }
  // A list or object has no cell form, and one such cell refuses the whole table because
  // read_items stops at the first error.
  return std::unexpected(core::fields_error());
}

Result<std::vector<std::string>> read_row(const Json& value) {
  return read_items<std::string>(value, core::kMaxReportInputs, read_cell);
}

// Shared body of the three statement calls: argument 0 is the chart, argument 1 the balances.
// Build takes both and returns a Result, whose value needs a core::to_json overload. An error from
// reading or building goes back unchanged.
template <class Build>
Result<Json> statement_from_balances(const Json& args, Build build) {
  const auto accounts = TAVORO_TRY(read_accounts(arg(args, 0)));
  const core::Balances balances = TAVORO_TRY(read_balances(arg(args, 1)));
  const auto statement = TAVORO_TRY(build(accounts, balances));
  return core::to_json(statement);
}

}  // namespace

Result<Json> natural_balance(const Json& args) {
  const core::AccountType type = TAVORO_TRY(core::read_account_type(arg(args, 0)));
  const core::Amount balance = TAVORO_TRY(read_amount_value(arg(args, 1)));
  const core::Amount natural = TAVORO_TRY(core::normal_side_amount(type, balance));
  return natural;
}

Result<Json> balances_by_account(const Json& args) {
  const auto entries =
      TAVORO_TRY(read_items<core::ReportEntry>(arg(args, 0), core::kMaxReportInputs, read_entry));
  const auto range = TAVORO_TRY(read_options<core::ReportPeriod>(arg(args, 1)));
  const core::Balances balances = TAVORO_TRY(core::account_balances_between(entries, range));
  // Starts as an object, so that no balances give {} and not null, which a default Json would be.
  Json out = Json::object();
  for (const auto& [account_id, amount] : balances.items()) out[account_id] = amount;
  return out;
}

Result<Json> trial_balance_from_balances(const Json& args) {
  return statement_from_balances(args, core::trial_balance_rows);
}

Result<Json> profit_and_loss_from_balances(const Json& args) {
  return statement_from_balances(args, core::profit_and_loss_rows);
}

Result<Json> balance_sheet_from_balances(const Json& args) {
  return statement_from_balances(args, core::balance_sheet_rows);
}

// Answers one element per match, in the order match_bank_rules returns them. An empty match
// becomes null instead of being dropped, so later positions do not shift.
Result<Json> categorize(const Json& args) {
  const auto lines =
      TAVORO_TRY(read_items<core::RuleLine>(arg(args, 0), core::kMaxRuleLines, read_rule_line));
  const auto rules =
      TAVORO_TRY(read_items<core::BankRule>(arg(args, 1), core::kMaxBankRules, read_bank_rule));
  const auto matches = TAVORO_TRY(core::match_bank_rules(lines, rules));
  Json out = Json::array();
  for (const auto& match : matches) out.push_back(match ? Json(*match) : Json());
  return out;
}

Result<Json> rule_key_from(const Json& args) {
  const std::string text = TAVORO_TRY(read_text(arg(args, 0)));
  const auto most_words = TAVORO_TRY(read_optional_integer(arg(args, 1)));
  // Must precede the cast below: std::min would keep -1, and the cast to an unsigned size would
  // turn it into a huge count. The cap is likewise taken in 64 bits before narrowing, since with a
  // 32-bit size_t 4294967298 would otherwise become 2.
  if (most_words && *most_words < 0) return std::unexpected(core::fields_error());
  // Anything above the largest allowed count is refused as that count plus one is.
  const std::optional<std::size_t> limit =
      most_words ? std::optional<std::size_t>(static_cast<std::size_t>(std::min<std::int64_t>(
                       *most_words, static_cast<std::int64_t>(core::kMaxPhraseWords) + 1)))
                 : std::nullopt;
  const auto key = TAVORO_TRY(core::derive_rule_phrase(text, limit, core::StopWords::Skip));
  // A text that yields no phrase is a successful answer of null, distinct from an error.
  return key ? Json(*key) : Json();
}

Result<Json> to_csv(const Json& args) {
  const auto rows = TAVORO_TRY(
      read_items<std::vector<std::string>>(arg(args, 0), core::kMaxReportInputs, read_row));
  const auto numeric_columns = TAVORO_TRY(read_items<std::size_t>(
      arg(args, 1), core::kMaxReportInputs, [](const Json& value) -> Result<std::size_t> {
        const std::uint64_t column = TAVORO_TRY(read_count(value));
        // Compared while still 64 bits wide: with a 32-bit size_t, 4294967297 would narrow to 1
        // and mark the wrong column as numeric. The limit itself is accepted.
        if (column > core::kMaxReportInputs) return std::unexpected(core::fields_error());
        return static_cast<std::size_t>(column);
      }));
  // Not const, so the return can move the finished text into the Json instead of copying it.
  std::string csv = TAVORO_TRY(core::write_csv_rows(rows, numeric_columns));
  return csv;
}

}  // namespace tavoro::wasm::core_calls
