/*
 * Turns pay item JSON into definitions and items and back, works out an item's amount, and keeps
 * the book's catalogue in payroll_pay_items. Reading goes through the record_fields lists and
 * writing through separate functions, so a key changed in one must be changed in the other or
 * stored rows stop reading back. Saving reads, checks and serialises the definition first, then
 * stores it in one write transaction. Listing starts from the built-ins and lets each saved
 * definition replace the one with its id.
 */
#include "db/payroll/items/pay_items.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <utility>

#include "core/arg_record.hpp"
#include "core/result.hpp"
#include "core/unicode_text.hpp"
#include "db/base/store.hpp"
#include "db/base/write_transaction.hpp"
#include "db/books/chart/account.hpp"
#include "db/payroll/lines/line_input.hpp"
#include "db/payroll/payroll_money.hpp"
#include "db/payroll/payroll_reading.hpp"

namespace tavoro::db {

// Matching is exact, so "earning" reads and "Earning" is refused.
inline constexpr auto as_pay_item_kind = core::as_word<PayItemKind, kPayItemKindWords>;
inline constexpr auto as_pay_item_treatment =
    core::as_word<PayItemTreatment, kPayItemTreatmentWords>;

// The order of this list matters as well as the names: a definition may also come as a plain
// array, whose values are taken by position. Moving a member here would change what such an array
// means.
constexpr auto record_fields(core::RecordTag<PayItemDefinition>) {
  using R = PayItemDefinition;
  return core::list_fields(core::member<&R::id, core::as_identifier>("id"),
                           core::member<&R::name, core::as_text>("name"),
                           core::member<&R::kind, as_pay_item_kind>("kind"),
                           core::member<&R::treatment, as_pay_item_treatment>("treatment"),
                           core::member<&R::taxable, core::as_bool>("taxable"),
                           core::member<&R::pensionable, core::as_bool>("pensionable"),
                           core::member<&R::shif, core::as_bool>("shif"),
                           core::member<&R::ahl, core::as_bool>("ahl"),
                           core::member<&R::account_id, core::as_identifier>("accountId"),
                           core::member<&R::active, core::as_bool>("active"));
}

// Units are read as an unsigned 32-bit number, so -1 or 4294967296 is refused here, before the
// limit in payroll_item_amount is looked at.
constexpr auto record_fields(core::RecordTag<PayrollItem>) {
  using R = PayrollItem;
  return core::list_fields(
      core::member<&R::definition, core::as_record<PayItemDefinition>>("definition"),
      core::member<&R::rate, core::as_amount>("rate"),
      core::member<&R::units_milli, core::as_int<std::uint32_t>>("unitsMilli"));
}

namespace {

// Pensionable follows taxable, so basic pay has both and a loan has neither. The shif, ahl and
// account members stay absent, and a saved definition with the same id can state them.
PayItemDefinition builtin(std::string_view id, std::string_view name, PayItemKind kind,
                          PayItemTreatment treatment, bool taxable) {
  PayItemDefinition definition;
  definition.id = std::string(id);
  definition.name = std::string(name);
  definition.kind = kind;
  definition.treatment = treatment;
  definition.taxable = taxable;
  definition.pensionable = taxable;
  definition.active = true;
  return definition;
}

// An absent value becomes null and not false, since false would state that the levy leaves the
// item out.
core::Json optional_bool(const std::optional<bool>& value) {
  return value ? core::Json(*value) : core::Json(nullptr);
}

}  // namespace

core::Result<PayItemDefinition> pay_item_definition_from_json(const core::Json& value) {
  return payroll_detail::read_payroll_record<PayItemDefinition>(value, "PayItemDefinition");
}

// Stored text ends in the same reader as a command's argument, so a row must meet the same rules
// on keys and words.
core::Result<PayItemDefinition> read_pay_item_definition_text(std::string_view text) {
  const core::Json value = TAVORO_TRY(payroll_detail::parse_stored_json(text));
  return pay_item_definition_from_json(value);
}

core::Result<PayrollItem> payroll_item_from_json(const core::Json& value) {
  return payroll_detail::read_payroll_record<PayrollItem>(value, "PayrollItem");
}

// One bad item refuses the whole list, so a caller never works with part of it. An empty array is
// valid and gives an empty list.
core::Result<std::vector<PayrollItem>> payroll_items_from_json(const core::Json& value) {
  if (!value.is_array()) return std::unexpected(core::invalid_input("Invalid type for items"));
  std::vector<PayrollItem> items;
  items.reserve(value.size());
  for (const core::Json& one : value) {
    PayrollItem item = TAVORO_TRY(payroll_item_from_json(one));
    items.push_back(std::move(item));
  }
  return items;
}

core::Json pay_item_definition_to_json(const PayItemDefinition& definition) {
  core::Json out = core::Json::object();
  out["id"] = definition.id;
  out["name"] = definition.name;
  // The enum's value is the index of its word, so a new enumerator needs its word at the same
  // place in the array. The treatment below works the same way.
  out["kind"] = kPayItemKindWords[static_cast<std::size_t>(definition.kind)];
  out["treatment"] = kPayItemTreatmentWords[static_cast<std::size_t>(definition.treatment)];
  out["taxable"] = definition.taxable;
  out["pensionable"] = definition.pensionable;
  out["shif"] = optional_bool(definition.shif);
  out["ahl"] = optional_bool(definition.ahl);
  out["accountId"] =
      definition.account_id ? core::Json(*definition.account_id) : core::Json(nullptr);
  out["active"] = definition.active;
  return out;
}

core::Result<std::string> write_pay_item_definition(const PayItemDefinition& definition) {
  return compact_json_text(pay_item_definition_to_json(definition));
}

core::Json payroll_item_to_json(const PayrollItem& item) {
  core::Json out = core::Json::object();
  out["definition"] = pay_item_definition_to_json(item.definition);
  out["rate"] = item.rate;
  out["unitsMilli"] = item.units_milli;
  return out;
}

// Both limits are checked before the multiplication. A rate of 100 at 1500 thousandths gives 150;
// a rate of 1 gives 1 at 500 thousandths and 0 at 499.
core::Result<core::Amount> payroll_item_amount(const PayrollItem& item) {
  if (item.rate < 0) return std::unexpected(core::invalid_input("Enter a non-negative amount"));
  if (item.units_milli > core::kMaxUnitsMilli) {
    return std::unexpected(core::invalid_input("Enter at most 1,000,000 units"));
  }
  return payroll_round_units(item.rate, item.units_milli);
}

// The ids are what saved rows are matched on. If one changed here, a row saved under the old id
// would no longer replace the built-in but stand beside it as an extra item.
std::vector<PayItemDefinition> builtin_pay_items() {
  using K = PayItemKind;
  using T = PayItemTreatment;
  return {
      builtin("basic", "Basic pay", K::Earning, T::Ordinary, true),
      builtin("house", "House allowance", K::Earning, T::Ordinary, true),
      builtin("transport", "Transport allowance", K::Earning, T::Ordinary, true),
      builtin("overtime", "Overtime", K::Earning, T::Ordinary, true),
      builtin("commission", "Commission", K::Earning, T::Ordinary, true),
      builtin("bonus", "Bonus", K::Earning, T::Ordinary, true),
      builtin("leave", "Leave pay", K::Earning, T::Ordinary, true),
      builtin("pension", "Pension", K::Deduction, T::Pension, false),
      builtin("insurance", "Insurance premium", K::Deduction, T::Insurance, false),
      builtin("loan", "Loan repayment", K::Deduction, T::Loan, false),
      builtin("advance", "Salary advance", K::Deduction, T::Advance, false),
      builtin("sacco", "SACCO", K::Deduction, T::Sacco, false),
      builtin("unpaid_leave", "Unpaid leave", K::Deduction, T::Ordinary, true),
      builtin("sick_half_pay", "Sick leave at half pay", K::Deduction, T::Ordinary, true),
      builtin("absence", "Unauthorised absence", K::Deduction, T::Ordinary, true),
  };
}

core::Result<std::vector<PayItemDefinition>> default_pay_items(BooksContext& books) {
  std::vector<PayItemDefinition> items = builtin_pay_items();
  // Row order is the order of first saving, because saving an id again updates its row in place
  // and keeps its rowid.
  const std::vector<RowMap> rows = TAVORO_TRY(
      query_all_rows(books.connection, "SELECT data_json FROM payroll_pay_items ORDER BY rowid"));
  for (const RowMap& row : rows) {
    const std::string_view text = TAVORO_TRY(row_str(row, "data_json"));
    auto saved = read_pay_item_definition_text(text);
    // The reader's own error speaks of invalid input, but here the fault lies in the stored book,
    // so it is reworded.
    if (!saved) return std::unexpected(core::invalid_database());
    // Erasing before appending keeps each id once and moves a replaced built-in to the end. Saving
    // "basic" leaves 14 built-ins plus the saved one, still 15 items, with "house" now first.
    std::erase_if(items, [&](const PayItemDefinition& one) { return one.id == saved->id; });
    items.push_back(std::move(*saved));
  }
  return items;
}

core::Status check_pay_item(const PayItemDefinition& definition) {
  // The length is counted in bytes, so a name with accented or other multibyte letters reaches the
  // limit with fewer than 128 characters.
  TAVORO_TRY(core::check_text_length(definition.name.size(), kMaxPayItemNameBytes));
  // The trimmed text serves only this test; the definition itself is not changed.
  if (core::trim_ascii_blanks(definition.name).empty()) {
    return std::unexpected(core::invalid_input("Enter a pay item name"));
  }
  if (definition.kind == PayItemKind::Earning &&
      definition.treatment != PayItemTreatment::Ordinary) {
    return std::unexpected(core::invalid_input("Relief and loan treatments apply to deductions"));
  }
  return {};
}

const PayrollItem* next_hr_generated_item(std::span<const PayrollItem> items,
                                          std::size_t& position) {
  while (position < items.size()) {
    // The position moves on before the test, so after a match it already stands past the returned
    // item and the next call cannot find it again. The pointer refers into the caller's list and
    // is good only while that list stays unchanged.
    const PayrollItem& item = items[position++];
    if (is_hr_generated_item(item.definition.id)) return &item;
  }
  return nullptr;
}

core::Result<PayItemDefinition> save_payroll_pay_item(BooksContext& books,
                                                      const core::Json& argument) {
  TAVORO_TRY(core::check_command_input(argument));
  auto read = pay_item_definition_from_json(argument);
  // The reader's message names one member; the command answers with the general message about the
  // fields instead.
  if (!read) return std::unexpected(core::fields_error());
  const PayItemDefinition definition = std::move(*read);
  TAVORO_TRY(check_pay_item(definition));
  // The text is made before the transaction opens, so a failure here has nothing to undo and the
  // write holds only the account check and the insert.
  const std::string text = TAVORO_TRY(write_pay_item_definition(definition));
  // The account is checked inside the write, so an account archived meanwhile
  // on another connection cannot slip in.
  TAVORO_TRY(write_transaction(books, [&](BooksContext& ctx) -> core::Status {
    // An unknown or archived account returns its error from the lambda before the insert runs. A
    // definition without an account skips the check.
    if (definition.account_id) TAVORO_TRY(get_active_account(ctx, *definition.account_id));
    // An id already saved has its data replaced and gains no second row, so the catalogue never
    // lists two versions of it.
    TAVORO_TRY(sql_execute(ctx.connection,
                           "INSERT INTO payroll_pay_items(id,data_json) VALUES(?,?) "
                           "ON CONFLICT(id) DO UPDATE SET data_json=excluded.data_json",
                           {SqlValue(definition.id), SqlValue(text)}));
    return {};
  }));
  return definition;
}

}  // namespace tavoro::db
