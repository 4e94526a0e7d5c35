// The budget methods as the engine entry serves them: each body reads its
// argument, runs the budget operation and answers its JSON.
#include <nlohmann/json.hpp>

#include "core/arg_record.hpp"
#include "core/result.hpp"
#include "db/base/arg_readers.hpp"
#include "db/base/named_rows.hpp"
#include "db/budgets/budgets.hpp"
#include "db/budgets/record/budget_record.hpp"

namespace tavoro::db {

// Maps the JSON keys of createBudget to the struct. fromActuals and changeBps are marked Optional
// because a plain bool and int32_t have no empty state of their own; branch and fromBudget are
// std::optional members and carry no mark. Each record_fields overload sits in its struct's
// namespace, where argument-dependent lookup through RecordTag can find it.
constexpr auto record_fields(core::RecordTag<BudgetCreate>) {
  using R = BudgetCreate;
  return core::fields(
      core::member<&R::name, core::as_text>("name"),
      core::member<&R::year, core::as_int<std::int32_t>>("year"),
      core::member<&R::from_actuals, core::as_bool>("fromActuals", core::Presence::Optional),
      core::member<&R::change_bps, core::as_int<std::int32_t>>("changeBps",
                                                               core::Presence::Optional),
      core::member<&R::branch, core::as_text>("branch"),
      core::member<&R::from_budget, core::as_text>("fromBudget"));
}

// The status is read through the word table of budget statuses and each element of lines through
// read_budget_line. Whether a note is needed depends on the stored version, so that is left to
// check_and_save_budget.
constexpr auto record_fields(core::RecordTag<BudgetSave>) {
  using R = BudgetSave;
  return core::fields(
      core::member<&R::id, core::as_text>("id"), core::member<&R::name, core::as_text>("name"),
      core::member<&R::status, core::as_word<BudgetStatus, kBudgetStatusWords>>("status"),
      core::member<&R::lines, core::as_list<read_budget_line>>("lines"),
      core::member<&R::note, core::as_text>("note"));
}

// seasonal is false in the struct by default, and then spread_budget gives every month the same
// weight. annual is read as a money amount, not as a plain integer.
constexpr auto record_fields(core::RecordTag<BudgetSpread>) {
  using R = BudgetSpread;
  return core::fields(
      core::member<&R::id, core::as_text>("id"),
      core::member<&R::account_id, core::as_text>("accountId"),
      core::member<&R::branch, core::as_text>("branch"),
      core::member<&R::annual, core::as_amount>("annual"),
      core::member<&R::seasonal, core::as_bool>("seasonal", core::Presence::Optional),
      core::member<&R::note, core::as_text>("note"));
}

// from and to are read as dates, not as free text, so a malformed one is refused before the report
// touches the books.
constexpr auto record_fields(core::RecordTag<BudgetReportQuery>) {
  using R = BudgetReportQuery;
  return core::fields(
      core::member<&R::id, core::as_text>("id"), core::member<&R::from, core::as_date>("from"),
      core::member<&R::to, core::as_date>("to"), core::member<&R::branch, core::as_text>("branch"));
}

namespace {

// Exists only to read the JSON argument: budget_availability takes these values as separate
// parameters, so the shared header needs no such type.
struct BudgetRemainingInput {
  std::string account;
  std::string date;
  std::optional<std::string> branch;
};

// The import's counterpart of the struct above; csv holds the whole grid as one string.
struct BudgetCsvImport {
  std::string id;
  std::string csv;
  std::optional<std::string> note;
};

constexpr auto record_fields(core::RecordTag<BudgetRemainingInput>) {
  using R = BudgetRemainingInput;
  return core::fields(core::member<&R::account, core::as_text>("account"),
                      core::member<&R::date, core::as_date>("date"),
                      core::member<&R::branch, core::as_text>("branch"));
}

constexpr auto record_fields(core::RecordTag<BudgetCsvImport>) {
  using R = BudgetCsvImport;
  return core::fields(core::member<&R::id, core::as_text>("id"),
                      core::member<&R::csv, core::as_text>("csv"),
                      core::member<&R::note, core::as_text>("note"));
}

// Reads the method's single record from the first argument. The bodies wrap it in TAVORO_TRY, so
// an argument that does not read ends the call before any budget operation starts.
template <class Record>
core::Result<Record> read_argument(std::span<const core::Json> args) {
  return core::read_checked_record<Record>(argument_at(args, 0));
}

// Without ids every version is listed; with ids only those, in the order list_budgets gives. The
// answer starts as an explicit array because a default Json is null, and a book without budgets
// must answer an empty list. The unnamed string_view is there to match the signature all the
// bodies share.
core::Result<core::Json> budgets_body(BooksContext& books, std::string_view,
                                      std::span<const core::Json> args) {
  const std::optional<std::vector<std::string>> ids =
      TAVORO_TRY(read_named_ids(argument_at(args, 0)));
  const std::vector<Budget> budgets = TAVORO_TRY(list_budgets(books, ids));
  core::Json out = core::Json::array();
  for (const Budget& budget : budgets) out.push_back(budget_json(budget));
  return out;
}

// Answers the stored version rather than the input, so the caller learns what creation settled,
// such as the id, the family and the version series.
core::Result<core::Json> create_budget_body(BooksContext& books, std::string_view,
                                            std::span<const core::Json> args) {
  const BudgetCreate input = TAVORO_TRY(read_argument<BudgetCreate>(args));
  const Budget made = TAVORO_TRY(create_budget(books, input));
  return budget_json(made);
}

// The lines in the argument are the version's complete set, not a change to it: a line left out is
// gone after the save. The answer carries fields the input lacks, among them the approval epoch.
core::Result<core::Json> save_budget_body(BooksContext& books, std::string_view,
                                          std::span<const core::Json> args) {
  const BudgetSave input = TAVORO_TRY(read_argument<BudgetSave>(args));
  const Budget saved = TAVORO_TRY(check_and_save_budget(books, input));
  return budget_json(saved);
}

// Takes a bare id instead of a record, and answers the new draft, not the version it was copied
// from.
core::Result<core::Json> copy_budget_version_body(BooksContext& books, std::string_view,
                                                  std::span<const core::Json> args) {
  const std::string id = TAVORO_TRY(parse_id_arg(argument_at(args, 0)));
  const Budget copy = TAVORO_TRY(copy_budget_version(books, id));
  return budget_json(copy);
}

// Answers the whole version, including the lines of other accounts and branches that the spreading
// left alone.
core::Result<core::Json> spread_budget_body(BooksContext& books, std::string_view,
                                            std::span<const core::Json> args) {
  const BudgetSpread input = TAVORO_TRY(read_argument<BudgetSpread>(args));
  const Budget saved = TAVORO_TRY(spread_budget(books, input));
  return budget_json(saved);
}

core::Result<core::Json> budget_vs_actual_body(BooksContext& books, std::string_view,
                                               std::span<const core::Json> args) {
  const BudgetReportQuery query = TAVORO_TRY(read_argument<BudgetReportQuery>(args));
  const std::vector<BudgetReportRow> rows = TAVORO_TRY(budget_report(books, query));
  core::Json out = core::Json::array();
  for (const BudgetReportRow& row : rows) out.push_back(budget_report_row_json(row));
  return out;
}

// Only reads the books. The answer may come without a budget id or a warning, as both are optional
// in BudgetRemaining.
core::Result<core::Json> budget_remaining_body(BooksContext& books, std::string_view,
                                               std::span<const core::Json> args) {
  const BudgetRemainingInput input = TAVORO_TRY(read_argument<BudgetRemainingInput>(args));
  const BudgetRemaining left =
      TAVORO_TRY(budget_availability(books, input.account, input.date, input.branch));
  return budget_remaining_json(left);
}

core::Result<core::Json> budget_export_csv_body(BooksContext& books, std::string_view,
                                                std::span<const core::Json> args) {
  const std::string id = TAVORO_TRY(parse_id_arg(argument_at(args, 0)));
  // Not const, so that the text, which can run to megabytes, is moved into the JSON string instead
  // of copied.
  std::string csv = TAVORO_TRY(budget_export_csv(books, id));
  return core::Json(std::move(csv));
}

// The id, the text and the note are unpacked here; headers, rows and amounts are checked by
// budget_import_csv inside its write.
core::Result<core::Json> budget_import_csv_body(BooksContext& books, std::string_view,
                                                std::span<const core::Json> args) {
  const BudgetCsvImport input = TAVORO_TRY(read_argument<BudgetCsvImport>(args));
  const Budget saved = TAVORO_TRY(budget_import_csv(books, input.id, input.csv, input.note));
  return budget_json(saved);
}

}  // namespace

// The arrays are static because the returned span refers to kTables, and its entries to the method
// arrays, long after this call ends. The quoted names are what callers ask for, so changing one
// breaks them, while a body can be renamed freely. A new method needs an entry in one of these
// arrays to be served.
std::span<const BindingTable> budgets_bindings() {
  static constexpr MethodBinding kVersions[] = {
      {"budgets", budgets_body},
      {"createBudget", create_budget_body},
      {"saveBudget", save_budget_body},
      {"copyBudgetVersion", copy_budget_version_body},
  };
  static constexpr MethodBinding kReports[] = {
      {"budgetVsActual", budget_vs_actual_body},
      {"budgetRemaining", budget_remaining_body},
  };
  static constexpr MethodBinding kGrid[] = {
      {"spreadBudget", spread_budget_body},
      {"budgetExportCsv", budget_export_csv_body},
      {"budgetImportCsv", budget_import_csv_body},
  };
  static const BindingTable kTables[] = {
      // Versions: the list, creation, the save with its approval, copies.
      kVersions,
      // A version against the books, and the monthly budget left.
      kReports,
      // Spreading an annual amount and the CSV grid.
      kGrid,
  };
  return kTables;
}

}  // namespace tavoro::db
