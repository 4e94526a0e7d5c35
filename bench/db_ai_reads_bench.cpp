// Every read the assistant offers, each its own benchmark, on the report book
// of 1,000,000 lines (kept under the build folder, bench/report_book.hpp):
// the first page of every list, a record of each kind the book holds, every
// metric of every family by account and the ledger's in every grouping and on
// both bases, every report (a supplier and a budget added for the two about
// one), every check, the variance explanation (the other two explain a change
// or a payslip, which the book has none of) and every resolver. Each must
// answer within a second there. Every module is on, so no read is refused for
// its module; a refusal ends that benchmark with its message. A metric of two
// groupings (account by month, account by day) is read as the assistant pages
// it, through aiExecute, its first page and the next, on the book of
// 1,000,000 lines and of 10,000,000: each page within a second there too; so
// is every other shape of metric the assistant asks for there (split by
// contact, on the book as it is and on one whose lines carry contacts, or by
// tag, VAT-inclusive on the book as it is and with VAT posted, money in and
// out, filtered by amount or tag, limited, compared, with the statement's
// pending lines), its first page.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "bench_books.hpp"
#include "db/ai/collection_projection.hpp"
#include "db/ai/read_catalogue.hpp"
#include "db/ai/read_queries.hpp"
#include "db/base/store.hpp"
#include "db/entry/entry.hpp"
#include "report_book.hpp"

namespace tavoro::db {
namespace {

using core::Json;

constexpr std::int64_t kBookLines = 1'000'000;

// The kept book read: of kBookLines, or of as many lines as
// TAVORO_AI_READS_LINES says (10000000 for the larger one).
std::int64_t book_lines() {
  const char* named = std::getenv("TAVORO_AI_READS_LINES");
  if (named == nullptr || *named == '\0') return kBookLines;
  return std::strtoll(named, nullptr, 10);
}

// The modules the catalogue's reads belong to.
template <class Rows>
void add_blocks(std::vector<std::string>& blocks, Rows rows) {
  for (const auto& row : rows) {
    const std::string_view block = read_of(row).block;
    if (!block.empty() && std::ranges::find(blocks, block) == blocks.end()) {
      blocks.emplace_back(block);
    }
  }
}

// A copy of the kept book, opened once for every read with every module on.
BooksContext& read_book() {
  static BooksContext books = [] {
    static const TempBook copy;
    std::filesystem::copy_file(kept_report_book(book_lines()), copy.path());
    BooksContext opened = open_or_abort(copy.path());
    std::vector<std::string> blocks;
    add_blocks(blocks, ai_entities());
    add_blocks(blocks, ai_metrics());
    add_blocks(blocks, ai_reports());
    add_blocks(blocks, ai_checks());
    add_blocks(blocks, ai_explains());
    add_blocks(blocks, ai_resolvers());
    for (const std::string& block : blocks) {
      if (!sql_execute(opened.connection,
                       "INSERT OR REPLACE INTO modules(id,enabled,changed_at) VALUES(?,1,"
                       "'2025-12-31T00:00:00.000Z')",
                       {block})) {
        std::abort();
      }
    }
    // The chart's payables account, which a supplier's statement reads; the
    // records the supplier's statement and the budget read are about.
    exec_or_abort(opened,
                  "UPDATE accounts SET role='payables' WHERE id=(SELECT id FROM accounts WHERE "
                  "type='liability' ORDER BY code LIMIT 1)");
    bench_call(opened, "upsertContact", {Json{{"kind", "supplier"}, {"name", "Mombasa Paper"}}});
    bench_call(opened, "createBudget", {Json{{"name", "Year"}, {"year", 2025}}});
    return opened;
  }();
  return books;
}

struct AssistantRead {
  std::string name;
  std::string method;
  Json argument;
};

const Json kAllTime = Json{{"preset", "all_time"}};

void add_lists_and_records(std::vector<AssistantRead>& reads) {
  for (const CollectionProjection& list : collection_projections()) {
    reads.push_back({"aiFind/" + std::string(list.entity), "aiFind",
                     Json{{"entity", list.entity}, {"period", kAllTime}}});
  }
  // The records the report book holds: its latest entry, an account, a tag.
  for (const auto& [kind, id] : std::array<std::pair<std::string_view, std::string_view>, 3>{
           {{"transaction", "SELECT id FROM entries ORDER BY seq DESC LIMIT 1"},
            {"account", "SELECT id FROM accounts ORDER BY code LIMIT 1"},
            {"dimension", "SELECT id FROM dimensions ORDER BY id LIMIT 1"}}}) {
    reads.push_back({"aiGet/" + std::string(kind), "aiGet",
                     Json{{"kind", kind}, {"id", std::string("sql:") + std::string(id)}}});
  }
}

void add_metrics(std::vector<AssistantRead>& reads) {
  for (const AiReadRow& metric : ai_metrics()) {
    for (const std::string_view measure :
         {"spend", "income", "profit", "cash_in", "cash_out", "balance"}) {
      reads.push_back(
          {"aiMetric/" + std::string(metric.key) + "/" + std::string(measure) + "/by_account",
           "aiMetric",
           Json{{"metric", metric.key},
                {"measure", measure},
                {"groupBy", Json::array({"account"})},
                {"period", kAllTime}}});
    }
  }
  for (const std::string_view grouping : kReadGroupingWords) {
    for (const std::string_view basis : kReadBasisWords) {
      reads.push_back(
          {"aiMetric/ledger/balance/by_" + std::string(grouping) + "/" + std::string(basis),
           "aiMetric",
           Json{{"metric", "ledger"},
                {"measure", "balance"},
                {"basis", basis},
                {"groupBy", Json::array({grouping})},
                {"period", kAllTime}}});
    }
  }
  reads.push_back({"aiMetric/ledger/profit/compare", "aiMetric",
                   Json{{"metric", "ledger"},
                        {"measure", "profit"},
                        {"groupBy", Json::array({"month"})},
                        {"period", Json{{"preset", "last_fiscal_year"}}},
                        {"compare", "previous_period"}}});
}

void add_reports_checks_and_resolvers(std::vector<AssistantRead>& reads) {
  // Each report as it is asked for: over all time; a snapshot of now without a
  // period; a payroll or tax month; about the book's one supplier or budget.
  const Json month = Json{{"from", "2025-06-01"}, {"to", "2025-06-30"}};
  for (const AiReadRow& report : ai_reports()) {
    const std::string_view key = report.key;
    Json argument{{"kind", key}, {"period", kAllTime}};
    if (key == "lock_history" || key == "statutory_due" || key == "customer_balances" ||
        key == "supplier_balances" || key == "stock_by_location" || key == "withholding") {
      argument.erase("period");
    } else if (key == "payroll_summary") {
      argument["period"] = month;
    } else if (key == "tax_working") {
      argument["period"] = month;
      argument["obligation"] = "vat";
    } else if (key == "supplier_statement") {
      argument["referenceId"] = "sql:SELECT id FROM contacts WHERE kind='supplier' LIMIT 1";
    } else if (key == "budget") {
      argument["referenceId"] = "sql:SELECT id FROM budgets LIMIT 1";
    }
    reads.push_back({"aiReport/" + std::string(key), "aiReport", std::move(argument)});
  }
  for (const AiCheckRow& check : ai_checks()) {
    reads.push_back({"aiCheck/" + std::string(check.read.key), "aiCheck",
                     Json{{"check", check.read.key}, {"period", kAllTime}}});
  }
  reads.push_back({"aiExplain/variance", "aiExplain",
                   Json{{"kind", "variance"},
                        {"metric", Json{{"metric", "ledger"},
                                        {"measure", "spend"},
                                        {"groupBy", Json::array({"account"})},
                                        {"period", Json{{"preset", "last_fiscal_year"}}},
                                        {"compare", "previous_period"}}}}});
  // Each resolver by a name; a transaction, of which the book holds a million,
  // by its exact handle.
  for (const AiResolverRow& resolver : ai_resolvers()) {
    const std::string_view kind = resolver.read.key;
    const std::string text =
        kind == "transaction" ? "sql:SELECT id FROM entries ORDER BY seq DESC LIMIT 1" : "Rent";
    reads.push_back({"aiResolve/" + std::string(kind), "aiResolve",
                     Json{{"kinds", Json::array({kind})}, {"text", text}}});
  }
}

// An id given as "sql:…" is the first value that query answers.
Json with_record_id(BooksContext& books, Json argument) {
  for (const std::string_view member : {"id", "referenceId", "text", "branchId"}) {
    const auto found = argument.find(member);
    if (found == argument.end()) continue;
    const std::string id = *found;
    if (!id.starts_with("sql:")) continue;
    auto value = query_scalar(books.connection, id.substr(4));
    if (!value || !std::holds_alternative<std::string>(*value)) std::abort();
    *found = std::get<std::string>(*value);
  }
  return argument;
}

void BM_AssistantRead(benchmark::State& state, const AssistantRead& read) {
  BooksContext& books = read_book();
  const std::vector<Json> args{with_record_id(books, read.argument)};
  for (auto _ : state) {
    auto reply = dispatch(books, read.method, args);
    if (!reply) {
      state.SkipWithError((reply.error().code + ": " + reply.error().message).c_str());
      break;
    }
    benchmark::DoNotOptimize(reply->size());
  }
}

// The report book of 10,000,000 lines, copied and opened once, with the
// assistant on: the size the assistant's metric pages are measured at beside
// the book of a million.
BooksContext& ten_million_book() {
  static BooksContext books = [] {
    static const TempBook copy;
    std::filesystem::copy_file(kept_report_book(10'000'000), copy.path());
    return open_or_abort(copy.path());
  }();
  return books;
}

// A metric read as the assistant reads it, a page at a time through
// aiExecute: its first page (range 1: 0) or the page after it, read with the
// cursor the first gave (range 1: 1), on the book of range 0's lines: in the
// filter for a metric that pages itself, to the reply pager (a "page" in the
// reply) for one read whole. A tag given as "sql:…" is the first id that
// query answers.
// The book's second liability account, one of the busy ones, is a VAT account
// while a read with VAT posted runs: about one entry in twenty then has a VAT
// line. Only for that read, so every other read's figures stay those of the
// book without VAT.
constexpr std::string_view kVatAccountCode = "20001";

// The book of the given lines, copied once, with a contact (one of 500) on
// each line whose amount is a multiple of three, about a third of them: the
// report book carries none, so its split by contact reads the accounts' sums
// alone, where a book whose sales and purchases name their customers and
// suppliers reads each line that carries one. The copy's lines are given
// their contacts, and with them their entries' dates as a posting of such a
// line writes them, with the trigger that keeps lines unchanged lifted for
// that write alone; no sum of the book holds a line's contact, so every other
// table stays as posted.
BooksContext& contact_book(std::int64_t lines) {
  const auto made = [](std::int64_t of) {
    auto copy = std::make_unique<TempBook>();
    std::filesystem::copy_file(kept_report_book(of), copy->path());
    BooksContext books = open_or_abort(copy->path());
    const auto kept = query_scalar(
        books.connection,
        "SELECT sql FROM sqlite_master WHERE type='trigger' AND name='lines_immutable_u'");
    if (!kept || !std::holds_alternative<std::string>(*kept)) std::abort();
    exec_or_abort(books, "BEGIN");
    exec_or_abort(books,
                  "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i+1 FROM n WHERE i<499) "
                  "INSERT INTO contacts(id,kind,name) SELECT 'bench-contact-'||i,'customer',"
                  "'Customer '||i FROM n");
    exec_or_abort(books, "DROP TRIGGER lines_immutable_u");
    exec_or_abort(books,
                  "UPDATE entry_lines SET contact_id='bench-contact-'||(abs(amount)%500),"
                  "entry_date=(SELECT date FROM entries e WHERE e.id=entry_id) WHERE "
                  "abs(amount)%3=0");
    exec_or_abort(books, std::get<std::string>(*kept));
    exec_or_abort(books, "COMMIT");
    exec_or_abort(books,
                  "INSERT OR REPLACE INTO modules(id,enabled,changed_at) VALUES('ai',1,"
                  "'2025-12-31T00:00:00.000Z')");
    return std::pair(std::move(copy), std::make_unique<BooksContext>(std::move(books)));
  };
  if (lines == kBookLines) {
    static auto million = made(kBookLines);
    return *million.second;
  }
  static auto ten_million = made(10'000'000);
  return *ten_million.second;
}

class VatPosted {
 public:
  VatPosted(BooksContext& books, bool posted) : books_(books), posted_(posted) {
    if (posted_) set_role("'vatOutput'");
  }
  VatPosted(const VatPosted&) = delete;
  VatPosted& operator=(const VatPosted&) = delete;
  ~VatPosted() {
    if (posted_) set_role("NULL");
  }

 private:
  void set_role(std::string_view role) {
    exec_or_abort(books_, "UPDATE accounts SET role=" + std::string(role) + " WHERE code='" +
                              std::string(kVatAccountCode) + "'");
  }

  BooksContext& books_;
  bool posted_;
};

void BM_AssistantMetricPage(benchmark::State& state, const Json& query, bool vat_posted,
                            bool contacts) {
  BooksContext& books = contacts                       ? contact_book(state.range(0))
                        : state.range(0) == kBookLines ? read_book()
                                                       : ten_million_book();
  exec_or_abort(books,
                "INSERT OR REPLACE INTO modules(id,enabled,changed_at) VALUES('ai',1,"
                "'2025-12-31T00:00:00.000Z')");
  const VatPosted vat(books, vat_posted);
  Json argument = query;
  if (argument.contains("filter")) argument["filter"] = with_record_id(books, argument["filter"]);
  Json paged = nullptr;
  const auto page = [&](const Json& tool_query) {
    const std::vector<Json> args{Json("aiMetric"), Json::array({tool_query}), paged};
    return dispatch(books, "aiExecute", args);
  };
  if (state.range(1) == 1) {
    auto first = page(argument);
    if (!first || !(*first)["next_cursor"].is_string()) {
      state.SkipWithError(first ? "one page only" : first.error().message.c_str());
      return;
    }
    if (first->contains("page")) {
      paged = Json{{"cursor", (*first)["next_cursor"]}};
    } else {
      argument["filter"]["cursor"] = (*first)["next_cursor"];
    }
  }
  for (auto _ : state) {
    auto reply = page(argument);
    if (!reply) {
      state.SkipWithError((reply.error().code + ": " + reply.error().message).c_str());
      break;
    }
    benchmark::DoNotOptimize(reply->size());
  }
}

struct MetricPageRead {
  std::string_view name;
  Json query;
  bool pages;  // whether it is read a page at a time, so has a next page
  bool vat_posted = false;
  bool contacts = false;  // on the book with contacts on its lines (contact_book)
};

// Each over all time unless it names its period.
std::vector<MetricPageRead> metric_page_reads() {
  const auto ledger = [](std::string_view measure, Json group_by) {
    return Json{{"metric", "ledger"},
                {"measure", measure},
                {"groupBy", std::move(group_by)},
                {"period", kAllTime}};
  };
  const Json by_account_month = Json::array({"account", "month"});
  std::vector<MetricPageRead> reads{
      {"balance/by_account_month", ledger("balance", by_account_month), true},
      {"balance/by_account_day", ledger("balance", Json::array({"account", "day"})), true},
      {"balance/by_contact", ledger("balance", Json::array({"contact"})), true},
      {"balance/contact_lines_by_contact", ledger("balance", Json::array({"contact"})), true, false,
       true},
      {"balance/contact_lines_by_contact_month",
       ledger("balance", Json::array({"contact", "month"})), true, false, true},
      {"balance/by_branch_month", ledger("balance", Json::array({"branch", "month"})), true},
      {"balance/gross_by_account_month", ledger("balance", by_account_month), true},
      {"balance/gross_vat_posted_by_account_month", ledger("balance", by_account_month), true,
       true},
      {"cash_in/by_account_day", ledger("cash_in", Json::array({"account", "day"})), true},
      {"cash_out/by_account_day", ledger("cash_out", Json::array({"account", "day"})), true},
      {"balance/over_amount_by_account_month", ledger("balance", by_account_month), true},
      {"balance/branch_by_account_month", ledger("balance", by_account_month), true},
      {"balance/limit_by_account_day", ledger("balance", Json::array({"account", "day"})), false},
      {"balance/pending_by_account_month", ledger("balance", by_account_month), false},
      {"profit/by_month_compare",
       Json{{"metric", "ledger"},
            {"measure", "profit"},
            {"groupBy", Json::array({"month"})},
            {"period", Json{{"preset", "last_fiscal_year"}}},
            {"compare", "previous_period"}},
       false},
      {"spend/by_account_compare",
       Json{{"metric", "ledger"},
            {"measure", "spend"},
            {"groupBy", Json::array({"account"})},
            {"period", Json{{"preset", "last_fiscal_year"}}},
            {"compare", "same_period_last_year"}},
       false},
  };
  for (MetricPageRead& read : reads) {
    if (read.name.starts_with("balance/gross_")) read.query["basis"] = "gross";
    // Lines of 100 to 50,000 shillings: about one in fifty is over 49,000.
    if (read.name == "balance/over_amount_by_account_month")
      read.query["filter"] = {{"min", "49000"}};
    if (read.name == "balance/branch_by_account_month") {
      read.query["filter"] = {
          {"branchId", "sql:SELECT id FROM dimensions WHERE kind='branch' ORDER BY id LIMIT 1"}};
    }
    if (read.name == "balance/limit_by_account_day") read.query["filter"] = {{"limit", 20}};
    if (read.name == "balance/pending_by_account_month")
      read.query["filter"] = {{"includePending", true}};
  }
  return reads;
}

const bool kRegistered = [] {
  static std::vector<AssistantRead> reads;
  add_lists_and_records(reads);
  add_metrics(reads);
  add_reports_checks_and_resolvers(reads);
  for (const AssistantRead& read : reads) {
    benchmark::RegisterBenchmark(read.name.c_str(), BM_AssistantRead, read)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
  }
  // Arguments: the book's lines, then the page (0: the first, 1: the next).
  static const std::vector<MetricPageRead> pages = metric_page_reads();
  for (const MetricPageRead& read : pages) {
    const std::string name = "aiExecute/aiMetric/ledger/" + std::string(read.name);
    benchmark::RegisterBenchmark(name.c_str(), BM_AssistantMetricPage, read.query, read.vat_posted,
                                 read.contacts)
        ->ArgsProduct({{kBookLines, 10'000'000},
                       read.pages ? std::vector<std::int64_t>{0, 1} : std::vector<std::int64_t>{0}})
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
  }
  return true;
}();

}  // namespace
}  // namespace tavoro::db
