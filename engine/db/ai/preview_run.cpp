/*
 * Runs a plan's steps inside a write that ends in an error even on success, so the books roll back
 * while the measurements survive in the plan. run_preview_rollback opens that write and
 * measure_preview_effects is its body: it runs the steps, then reads stock, files, ledger lines
 * and read-backs while the uncommitted rows still exist. complete_ai_preview is a later pass that
 * needs the action class, file previews and lines already filled. preview_hash covers the plan's
 * text, so it belongs after the last change to the plan.
 */
#include "db/ai/preview_run.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>

#include "changes/change_operation.hpp"
#include "changes/proposal_records.hpp"
#include "core/json_lookup.hpp"
#include "core/money.hpp"
#include "core/money_text.hpp"
#include "core/result.hpp"
#include "core/sha256.hpp"
#include "db/ai/below_zero.hpp"
#include "db/ai/intent_checks.hpp"
#include "db/ai/result_checks.hpp"
#include "db/ai/run_values.hpp"
#include "db/ai/step_runner.hpp"
#include "db/ai/thread_taint.hpp"
#include "db/ai/unreviewed_changes.hpp"
#include "db/base/store.hpp"
#include "db/base/write_transaction.hpp"

namespace tavoro::db {
namespace {

struct FileStep {
  std::string_view method;
  std::string_view title;
};

// A step gets a file preview only when its method equals one of these names exactly; the title is
// what the preview shows for it.
constexpr std::array<FileStep, 3> kFileSteps{{
    {"aiPayrollFile", "Payroll file"},
    {"producePaymentRunFile", "Payment file"},
    {"withholdingItaxCsv", "Withholding return"},
}};

// For these kinds the quantity has left the stock, so the level before was higher than the
// balance. Any other kind, or none at all, is treated as stock coming in.
constexpr std::array<std::string_view, 4> kStockOutKinds{"discard", "adjust_out", "return_out",
                                                         "sale"};

// Only integers under these names count as money; a decimal string such as "12.50" is passed over.
// Within one object they compete for the largest value and are not added, so a total and its cost
// are not counted twice.
constexpr std::array<std::string_view, 11> kAmountFields{
    "amount", "total",     "cost", "proceeds",  "gross",   "grossPay",
    "netPay", "fileTotal", "over", "unitPrice", "unitCost"};
// Only these keys are descended into. Money under another key does not enter the measure, so a new
// result shape with its own nesting needs its key here.
constexpr std::array<std::string_view, 4> kNestedFields{"items", "lines", "draft",
                                                        "reconciliation"};

constexpr std::string_view kFileTotalSource =
    "Calculated by the engine from saved records; review the exact file";
constexpr std::string_view kLineAfterSource =
    "Engine preview of saved records and the proposed change";

// This error stands for a completed preview. run_preview_rollback recognises it by its code alone,
// so no step may fail with the same code.
core::EngineError preview_rollback() {
  return core::EngineError{std::string(kPreviewRollbackCode), "Preview only."};
}

// A JSON integer within the safe range of minor units, else INVALID_AMOUNT.
core::Result<std::int64_t> safe_integer(const core::Json& value) {
  // Unsigned values are compared before the cast, because one beyond the signed range would wrap:
  // 18446744073709551615 would become -1 and pass for a small amount. Callers check
  // is_number_integer first.
  if (value.is_number_unsigned()) {
    const auto number = value.get<std::uint64_t>();
    if (number > static_cast<std::uint64_t>(core::kMaxSafeAmount)) {
      return std::unexpected(core::unsafe_amount());
    }
    return static_cast<std::int64_t>(number);
  }
  return core::safe_amount(value.get<std::int64_t>());
}

// A stock level or quantity of a step's result, in thousandths.
core::Result<std::int64_t> result_quantity(const core::Json& result, std::string_view name) {
  const core::Json* value = core::json_member(result, name);
  if (value == nullptr) return std::unexpected(core::storage_error());
  // The number is parsed again from its JSON text, which gives exact thousandths without
  // floating-point arithmetic: 7 becomes 7000.
  return core::parse_decimal(value->dump(), core::kQuantityScale, core::kQuantityIntegerDigits);
}

// Works back from the level a step reports to the level before it. With balance 7 and quantity 3,
// a sale gives 10.000 before and a purchase 4.000; the level after is 7.000 in both cases. A step
// or line index outside its list is a storage error.
core::Status fill_stock_lines(changes::Plan& plan, std::span<const core::Json> results) {
  for (const changes::StockLine& stock_line : plan.stock_lines) {
    if (stock_line.step >= results.size()) return std::unexpected(core::storage_error());
    const core::Json& result = results[static_cast<std::size_t>(stock_line.step)];
    // A step without a result leaves the line's before and after texts as the planner wrote them.
    if (result.is_null()) continue;
    const std::int64_t balance = TAVORO_TRY(result_quantity(result, "balance"));
    const std::int64_t quantity = TAVORO_TRY(result_quantity(result, "quantity"));
    const core::Json* kind = core::json_member(result, "kind");
    const bool takes_out = kind != nullptr && kind->is_string() &&
                           std::ranges::find(kStockOutKinds, kind->get_ref<const std::string&>()) !=
                               kStockOutKinds.end();
    std::int64_t before = 0;
    // The builtins report overflow instead of performing it, since overflow of signed integers is
    // undefined behaviour in C++.
    const bool overflow = takes_out ? __builtin_add_overflow(balance, quantity, &before)
                                    : __builtin_sub_overflow(balance, quantity, &before);
    if (overflow) return std::unexpected(core::storage_error());
    if (stock_line.line >= plan.preview.lines.size()) {
      return std::unexpected(core::storage_error());
    }
    changes::ChangeSetPreviewLinesItem& line =
        plan.preview.lines[static_cast<std::size_t>(stock_line.line)];
    line.before = format_thousandths(before);
    line.after = format_thousandths(balance);
  }
  return {};
}

// The company's currency, read once per preview when something needs it.
class BookCurrency {
 public:
  BookCurrency(BooksContext& books, const AiEngineCall& call) : books_(books), call_(call) {}

  // Only a successful read is kept. After an error nothing is cached, so the next call asks the
  // engine again.
  core::Result<std::string> get() {
    if (currency_) return *currency_;
    const core::Json company = TAVORO_TRY(call_(books_, "company", {}));
    if (company.is_null()) return std::unexpected(core::invalid_input("No company"));
    const core::Json* currency = core::json_member(company, "currency");
    if (currency == nullptr || !currency->is_string()) {
      return std::unexpected(core::storage_error());
    }
    currency_ = currency->get<std::string>();
    return *currency_;
  }

 private:
  // Both members are references, so the context and the call must outlive this object.
  // measure_preview_effects keeps it as a local for that span.
  BooksContext& books_;
  const AiEngineCall& call_;
  std::optional<std::string> currency_;
};

// The currency code fills both leading fields of the style, so the code itself appears in the
// text: 123456 in KES reads "KES 1,234.56".
core::Result<changes::ReadMoney> read_money(std::int64_t minor, const std::string& currency) {
  const core::CurrencyStyle style{currency, currency, core::currency_exponent(currency)};
  std::string display = TAVORO_TRY(core::format_money(minor, style, true));
  return changes::ReadMoney{minor, std::move(display)};
}

// Accepts two result shapes: total or reconciliation.fileTotal for the money, count or rowCount
// for the rows. For example, rowCount 4 with a fileTotal of 123456 gives 4 rows and 123456 minor
// units. A result lacking either figure fails the whole preview instead of showing a file without
// numbers.
core::Result<changes::AiFilePreview> file_preview(std::size_t step, std::string_view title,
                                                  const core::Json& result,
                                                  BookCurrency& currency) {
  const core::Json* total = core::json_member(result, "total");
  if (total == nullptr || !total->is_number_integer()) {
    const core::Json* reconciliation = core::json_member(result, "reconciliation");
    total = reconciliation ? core::json_member(*reconciliation, "fileTotal") : nullptr;
  }
  if (total == nullptr || !total->is_number_integer()) {
    return std::unexpected(core::storage_error());
  }
  const core::Json* rows = core::json_member(result, "count");
  if (rows == nullptr || !rows->is_number_integer()) rows = core::json_member(result, "rowCount");
  // The sign is checked here because the count is read as unsigned further down, where -1 would
  // turn into an enormous number of rows.
  if (rows == nullptr || !rows->is_number_integer() || rows->get<std::int64_t>() < 0) {
    return std::unexpected(core::storage_error());
  }
  const std::int64_t minor = TAVORO_TRY(safe_integer(*total));
  const std::string book_currency = TAVORO_TRY(currency.get());
  changes::ReadMoney money = TAVORO_TRY(read_money(minor, book_currency));
  const core::Json* warnings = core::json_member(result, "warnings");
  return changes::AiFilePreview{
      .step = step,
      .title = std::string(title),
      .row_count = rows->get<std::uint64_t>(),
      .total = std::move(money),
      .has_warnings = warnings != nullptr && warnings->is_array() && !warnings->empty(),
  };
}

core::Status fill_file_previews(changes::Plan& plan, std::span<const core::Json> results,
                                BookCurrency& currency) {
  // The list is rebuilt from nothing, so previewing the same plan twice does not double its files.
  plan.preview.file_previews.clear();
  const std::size_t pairs = std::min(plan.steps.size(), results.size());
  for (std::size_t i = 0; i < pairs; ++i) {
    const auto file = std::ranges::find(kFileSteps, plan.steps[i].method, &FileStep::method);
    if (file == kFileSteps.end()) continue;
    changes::AiFilePreview preview = TAVORO_TRY(file_preview(i, file->title, results[i], currency));
    plan.preview.file_previews.push_back(std::move(preview));
  }
  return {};
}

// What the lines of entries posted after `start_seq` moved.
struct LedgerMovement {
  // Only positive amounts are added, so a balanced entry of 5000 and -5000 counts as 5000 moved,
  // not 10000 or zero.
  std::int64_t debits = 0;
  std::map<std::string, std::int64_t> net;  // by account id, ascending
};

core::Result<LedgerMovement> ledger_movement(BooksContext& books, std::int64_t start_seq) {
  LedgerMovement movement;
  TAVORO_TRY(query_each_row(
      books.connection, "SELECT l.account_id,l.amount" + std::string(kLinesSinceMark), {start_seq},
      [&](RowMap&& row) -> core::Result<RowFlow> {
        const std::string account = TAVORO_TRY(row_string(row, "account_id"));
        const std::int64_t stored = TAVORO_TRY(row_int(row, "amount"));
        const std::int64_t amount = TAVORO_TRY(core::safe_amount(stored));
        if (amount > 0) movement.debits = TAVORO_TRY(core::add_amounts(movement.debits, amount));
        // A new account starts at zero through operator[]. An account whose lines cancel out stays
        // in the map with a net of zero, which fill_effects has to skip.
        std::int64_t& net = movement.net[account];
        net = TAVORO_TRY(core::add_amounts(net, amount));
        return RowFlow::Continue;
      }));
  return movement;
}

// Each step counts the larger of its result and its largest argument, so money named in both is
// counted once; the steps are then added up. A stock move with unitCost 250 followed by a file
// totalling 123456 gives 123706.
core::Result<std::int64_t> steps_money_size(const changes::Plan& plan,
                                            std::span<const core::Json> results) {
  std::int64_t size = 0;
  const std::size_t pairs = std::min(plan.steps.size(), results.size());
  for (std::size_t i = 0; i < pairs; ++i) {
    std::int64_t step_size = TAVORO_TRY(step_money_measure(results[i]));
    for (const core::Json& arg : plan.steps[i].args) {
      const std::int64_t arg_size = TAVORO_TRY(step_money_measure(arg));
      step_size = std::max(step_size, arg_size);
    }
    size = TAVORO_TRY(core::add_amounts(size, step_size));
  }
  return size;
}

core::Status fill_effects(BooksContext& books, const AiEngineCall& call, changes::Plan& plan,
                          const LedgerMovement& movement, BookCurrency& currency) {
  plan.preview.effects.clear();
  const bool moved = std::ranges::any_of(movement.net, [](const auto& net) { return net.second; });
  // Read before the early return, so a plan that moves no money still fails when the company or
  // its currency cannot be read.
  const std::string book_currency = TAVORO_TRY(currency.get());
  if (!moved) return {};
  // The accounts moved, each read by its id: the chart grows with the book.
  core::Json moved_ids = core::Json::array();
  for (const auto& [account_id, delta] : movement.net) {
    if (delta != 0) moved_ids.push_back(account_id);
  }
  const std::array<core::Json, 1> named{core::Json{{"ids", std::move(moved_ids)}}};
  // Asked while the write is still open, before the rollback removes what the steps did.
  const core::Json accounts = TAVORO_TRY(call(books, "listAccounts", named));
  if (!accounts.is_array()) return std::unexpected(core::storage_error());
  for (const auto& [account_id, delta] : movement.net) {
    if (delta == 0) continue;
    // The account id serves as the label when the listing has no matching account or gives it no
    // text name, so a movement is never dropped for lack of a name.
    std::string label = account_id;
    for (const core::Json& account : accounts) {
      const core::Json* id = core::json_member(account, "id");
      const core::Json* name = core::json_member(account, "name");
      if (id != nullptr && *id == account_id && name != nullptr && name->is_string()) {
        label = name->get<std::string>();
        break;
      }
    }
    plan.preview.effects.push_back(
        changes::ChangeSetPreviewEffectsItem{std::move(label), delta, book_currency});
  }
  return {};
}

// A journal (a `source` text and its `lines`): the sum of its debits.
core::Result<std::int64_t> journal_debits(const core::Json& lines) {
  // Stricter than the general measure: a line without a text accountId or an integer amount is an
  // error, not a zero, so a malformed journal cannot be shown with too small a sum.
  if (!lines.is_array()) return std::unexpected(core::storage_error());
  std::int64_t debits = 0;
  for (const core::Json& line : lines) {
    const core::Json* account = core::json_member(line, "accountId");
    const core::Json* amount = core::json_member(line, "amount");
    if (account == nullptr || !account->is_string() || amount == nullptr ||
        !amount->is_number_integer()) {
      return std::unexpected(core::storage_error());
    }
    const std::int64_t value = TAVORO_TRY(safe_integer(*amount));
    if (value > 0) debits = TAVORO_TRY(core::add_amounts(debits, value));
  }
  return debits;
}

// The two enums are matched by number alone, here and in thread_sources. Reordering or inserting a
// value in one of them without the other would silently relabel sources.
std::vector<changes::AiTaintSource> record_sources(std::span<const TaintSource> sources) {
  std::vector<changes::AiTaintSource> out;
  for (const TaintSource source : sources) {
    out.push_back(static_cast<changes::AiTaintSource>(static_cast<std::uint8_t>(source)));
  }
  return out;
}

std::vector<TaintSource> thread_sources(std::span<const changes::AiTaintSource> sources) {
  std::vector<TaintSource> out;
  for (const changes::AiTaintSource source : sources) {
    out.push_back(static_cast<TaintSource>(static_cast<std::uint8_t>(source)));
  }
  return out;
}

// Taint flows both ways, and the order matters: the preview's own sources are added to the thread
// first, then the thread's whole set is read back, so the preview also lists what earlier messages
// brought in.
core::Status merge_thread_taint(BooksContext& books, changes::AiPreview& preview,
                                const std::string& thread_id) {
  if (preview.tainted) {
    std::vector<TaintSource> sources = thread_sources(preview.taint_sources);
    // Taint without a named source is recorded as Statement; an empty list would give the thread
    // no source to add.
    if (sources.empty()) sources.push_back(TaintSource::Statement);
    TAVORO_TRY(add_thread_taint(books, thread_id, sources));
  }
  const std::vector<TaintSource> thread = TAVORO_TRY(read_thread_taint(books, thread_id));
  // Taint can only be gained here: a preview that arrives tainted stays so whatever the thread
  // holds.
  preview.tainted = preview.tainted || !thread.empty();
  preview.taint_sources = record_sources(thread);
  return {};
}

// The classes whose files and lines get a source label and which list unreviewed changes. A Post,
// for example, gets neither.
bool speaks_to_money_out(changes::AiActionClass action_class) {
  using enum changes::AiActionClass;
  return action_class == MoneyOut || action_class == Send || action_class == Critical;
}

}  // namespace

std::string format_thousandths(std::int64_t milli) {
  const bool negative = milli < 0;
  // The negation is done in unsigned arithmetic because the smallest int64 has no positive
  // counterpart.
  const std::uint64_t magnitude =
      negative ? 0 - static_cast<std::uint64_t>(milli) : static_cast<std::uint64_t>(milli);
  std::string fraction = std::to_string(magnitude % 1000);
  // The fraction is padded to three digits: 12050 splits into 12 and "50" and reads "12.050". The
  // sign is kept apart, so -5 reads "-0.005" although its whole part is zero.
  fraction.insert(0, 3 - fraction.size(), '0');
  return (negative ? "-" : "") + std::to_string(magnitude / 1000) + "." + fraction;
}

// Lists add up while objects take their largest value, and the two nest: a draft whose lines hold
// unitPrice 700 and unitCost -900 measures 1600. A bare number or string measures zero, since
// without a field name it cannot be told to be money.
core::Result<std::int64_t> step_money_measure(const core::Json& value) {
  if (value.is_array()) {
    std::int64_t sum = 0;
    for (const core::Json& element : value) {
      const std::int64_t measure = TAVORO_TRY(step_money_measure(element));
      sum = TAVORO_TRY(core::add_amounts(sum, measure));
    }
    return sum;
  }
  if (!value.is_object()) return 0;
  const core::Json* source = core::json_member(value, "source");
  const core::Json* lines = core::json_member(value, "lines");
  // The journal test must come before the general fields. Measured as a plain list, lines of 5000
  // and -5000 would add up to 10000 instead of 5000.
  if (source != nullptr && source->is_string() && lines != nullptr) return journal_debits(*lines);
  std::int64_t largest = 0;
  for (const std::string_view field : kAmountFields) {
    const core::Json* amount = core::json_member(value, field);
    if (amount == nullptr || !amount->is_number_integer()) continue;
    const std::int64_t minor = TAVORO_TRY(safe_integer(*amount));
    largest = std::max(largest, std::abs(minor));
  }
  for (const std::string_view field : kNestedFields) {
    const core::Json* nested = core::json_member(value, field);
    if (nested == nullptr) continue;
    const std::int64_t measure = TAVORO_TRY(step_money_measure(*nested));
    largest = std::max(largest, measure);
  }
  return largest;
}

core::Status measure_preview_effects(BooksContext& books, const AiEngineCalls& calls,
                                     changes::Plan& plan, PreviewCapture& capture,
                                     PreviewWarnings warnings) {
  const AiEngineCall& call = calls.call;
  // The marks must be taken before any step runs, since the ledger lines after them are what gets
  // attributed to the plan.
  const LedgerMarks marks = TAVORO_TRY(ledger_marks(books));
  const std::int64_t start_seq = marks.entry_seq;
  TAVORO_TRY(require_read_backs_allowed(books, plan.steps));
  const PlanStepRun run = TAVORO_TRY(run_plan_steps(books, call, plan.steps));
  TAVORO_TRY(fill_stock_lines(plan, run.results));
  BookCurrency currency(books, calls.context_reads);
  TAVORO_TRY(fill_file_previews(plan, run.results, currency));
  // Has to happen inside the write: after the rollback the records the steps saved can no longer
  // be read back.
  const std::vector<core::Json> read_back =
      TAVORO_TRY(check_step_results(books, call, plan.steps, run.results, run.created));
  plan.post_expected = canonical_run_values(read_back, run.names());
  const LedgerMovement movement = TAVORO_TRY(ledger_movement(books, start_seq));
  const std::int64_t steps_size = TAVORO_TRY(steps_money_size(plan, run.results));
  // Steps such as a payment file name money without posting it, so ledger debits alone could show
  // zero. The larger figure is taken, not the sum, because a posted journal appears in both.
  plan.preview.amount = std::max(movement.debits, steps_size);
  TAVORO_TRY(fill_effects(books, call, plan, movement, currency));
  if (warnings == PreviewWarnings::BelowZero) {
    const std::vector<std::string> below = TAVORO_TRY(below_zero_warnings(books, marks));
    // Added behind the warnings already in the plan, which stay.
    plan.preview.warnings.insert(plan.preview.warnings.end(), below.begin(), below.end());
  }
  capture.expected = canonical_run_values(run.results, run.names());
  // Set last, so that a rollback code arriving before all measurements are done is not mistaken
  // for a completed preview.
  capture.finished = true;
  return std::unexpected(preview_rollback());
}

core::Status run_preview_rollback(BooksContext& books, const AiEngineCalls& calls,
                                  changes::Plan& plan, PreviewWarnings warnings) {
  // Whatever the preview claims belongs to the preview alone, and the claim of
  // the surrounding write comes back whatever happened.
  std::optional<PendingClaim> surrounding = std::exchange(books.pending_claim, std::nullopt);
  // Lives outside the transaction's body, so what is stored in it outlasts the rollback.
  PreviewCapture capture;
  const core::Status outcome = write_transaction(books, [&](BooksContext& inner) {
    return measure_preview_effects(inner, calls, plan, capture, warnings);
  });
  books.pending_claim = std::move(surrounding);
  // The body has no successful ending, so a success here would mean a write that was not rolled
  // back; it is reported as an error.
  if (outcome) return std::unexpected(core::storage_error());
  // Any other code is a real failure of a step or a measurement and goes to the caller as it is.
  // The preview and post_expected are filled in place and may then be partly updated, while
  // expected keeps its former value.
  if (outcome.error().code != kPreviewRollbackCode) return outcome;
  if (!capture.finished) return std::unexpected(core::storage_error());
  plan.expected = std::move(capture.expected);
  return {};
}

core::Status complete_ai_preview(BooksContext& books, changes::Plan& plan,
                                 const changes::AiChangeSave& request) {
  changes::AiPreview& preview = plan.preview;
  // Comes first because both value_trust_sources and the trusted flag below read the merged taint.
  // Without a thread id the preview keeps the taint it came with.
  if (request.thread_id) TAVORO_TRY(merge_thread_taint(books, preview, *request.thread_id));
  const AiEvidence evidence = TAVORO_TRY(typed_message_evidence(request.typed_messages));
  const core::Json operations = changes::change_operations_to_value(request.operations);
  TAVORO_TRY(value_trust_sources(operations, "operations", preview.tainted, evidence.amounts,
                                 preview.value_sources));
  if (!speaks_to_money_out(preview.action_class)) {
    preview.unreviewed.clear();
    return {};
  }
  const bool trusted = !preview.tainted;
  // The index in the path is the position in file_previews, as in "preview.filePreviews[0].total",
  // so the list must not be reordered after this point.
  for (std::size_t i = 0; i < preview.file_previews.size(); ++i) {
    preview.value_sources.push_back(
        changes::AiValueSource{"preview.filePreviews[" + std::to_string(i) + "].total",
                               std::string(kFileTotalSource), trusted});
  }
  for (std::size_t i = 0; i < preview.lines.size(); ++i) {
    preview.value_sources.push_back(changes::AiValueSource{
        "preview.lines[" + std::to_string(i) + "].after", std::string(kLineAfterSource), trusted});
  }
  preview.unreviewed = TAVORO_TRY(ai_unreviewed_changes(books));
  return {};
}

core::Result<std::string> preview_hash(const changes::Plan& plan) {
  std::string text;
  changes::write_plan_json(text, plan);
  // An empty text is refused, because all plans written that way would share one hash.
  if (text.empty()) return std::unexpected(core::storage_error());
  return core::to_hex_lower(core::sha256(text));
}

}  // namespace tavoro::db
