// Making the report benchmark's book: the company set up through the engine
// entry, the tags written as rows, and the journal filled on the fast road
// while the same entries go to the plain-text journal.
#include "report_book.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

#include "bench_books.hpp"
#include "core/account_type.hpp"
#include "core/dates.hpp"
#include "core/testing/source_dir.hpp"
#include "db/base/books_file.hpp"
#include "db/base/store.hpp"
#include "db/base/testing/fixed_host.hpp"
#include "db/entry/entry.hpp"

namespace tavoro::db {
namespace {

using core::Json;

// A small generator of our own rather than <random>'s distributions, whose
// results differ between standard libraries: the same seed must give the same
// book wherever it is built.
class SplitMix64 {
 public:
  explicit SplitMix64(std::uint64_t seed) : state_(seed) {}

  // The state moves on by an odd constant, so it passes through all 2^64 values before repeating;
  // the shifts and multiplications only scramble the value returned, never the state.
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }

  // 0 .. bound-1; the modulo's bias is far below what a benchmark notices.
  std::int64_t below(std::int64_t bound) {
    // The bound must be above zero: zero would divide by zero, and a negative one would turn into
    // a huge unsigned number.
    return static_cast<std::int64_t>(next() % static_cast<std::uint64_t>(bound));
  }

  // Draws are 0 to 99, so 0 percent is never true and 100 always is. One number is consumed
  // whatever the outcome.
  bool chance_percent(std::int64_t percent) { return below(100) < percent; }

 private:
  std::uint64_t state_;
};

// Another seed gives another book, but kept_report_book does not compare seeds: a book already
// kept is reused until its folder is removed.
constexpr std::uint64_t kSeed = 0x7A40'2023'0B00'C0DEULL;

// One type's accounts take the codes code_base to code_base + count - 1. The bases lie 10,000
// apart and the counts stay far below that, so codes never collide and sort in the order of
// kChart.
struct ChartShare {
  core::AccountType type;
  std::int64_t count;
  std::int64_t code_base;
  std::array<std::string_view, 6> words;
};

// 1,000 accounts, weighted as a trading company's chart is.
constexpr std::array<ChartShare, 5> kChart{{
    {core::AccountType::Asset,
     250,
     10'000,
     {"Cash", "Bank", "M-PESA Till", "Receivable", "Stock", "Equipment"}},
    {core::AccountType::Liability,
     150,
     20'000,
     {"Payable", "VAT Output", "PAYE", "Loan", "Accrual", "Deferred Income"}},
    {core::AccountType::Equity,
     50,
     30'000,
     {"Capital", "Drawings", "Reserves", "Share Premium", "Revaluation", "Retained"}},
    {core::AccountType::Income,
     200,
     40'000,
     {"Sales", "Service Income", "Rent Received", "Interest Received", "Commission", "Grants"}},
    {core::AccountType::Expense,
     350,
     50'000,
     {"Rent", "Salaries", "Fuel", "Airtime", "Repairs", "Electricity"}},
}};

// The first accounts of each type carry a large share of the lines, as cash,
// bank, sales and the main costs do in a real book.
constexpr std::int64_t kBusyAccountsPerType = 8;
// The other 60 percent of lines draw from the whole chart, busy accounts included, so the 40 busy
// accounts among 1,000 really get about 42.4 percent.
constexpr std::int64_t kBusyLinePercent = 40;

struct DimensionShare {
  std::string_view kind;
  std::string_view id_prefix;
  std::string_view name_word;
  std::int64_t count;
  std::int64_t entry_percent;  // of entries tagged with one of them
};

// The order matters: entry_dims hands the tags to core::Dims by position. Each kind is drawn
// independently, so about half the entries (0.7 × 0.8 × 0.9) carry no tag and a few carry all
// three.
constexpr std::array<DimensionShare, 3> kDimensions{{
    {"branch", "br-", "Branch", 5, 30},
    {"department", "dept-", "Department", 8, 20},
    {"project", "proj-", "Project", 12, 10},
}};

constexpr std::int64_t kMinEntryLines = 2;
constexpr std::int64_t kMaxEntryLines = 8;
constexpr std::int64_t kMinLineMinorUnits = 100;
// Magnitudes run from 100 to 5,000,099 minor units, that is 1.00 to 50,000.99.
constexpr std::int64_t kLineMinorUnitsSpread = 5'000'000;

constexpr std::string_view kCurrency = "KES";
// In the order of the asset words they name: "Cash", "Bank", "M-PESA Till".
constexpr std::array<std::string_view, 3> kMoneyRoles{"cash", "bank", "mobileMoney"};

struct ChartAccount {
  std::string id;
  std::string journal_name;
};

void call_or_abort(BooksContext& books, std::string_view method, const Json& argument) {
  const std::array<Json, 1> args{argument};
  if (!dispatch(books, method, args)) std::abort();
}

// Names cycle through the type's six words while the number keeps them distinct: asset 7 has code
// 10007 and the name "Bank 7".
Json chart_template() {
  Json accounts = Json::array();
  for (const ChartShare& share : kChart) {
    for (std::int64_t i = 0; i < share.count; ++i) {
      const auto word = share.words[static_cast<std::size_t>(i) % share.words.size()];
      Json account{{"code", std::to_string(share.code_base + i)},
                   {"name", std::string(word) + " " + std::to_string(i)},
                   {"type", std::string(core::account_type_word(share.type))}};
      // The first cash, bank and till accounts are the book's money accounts,
      // so the home's money cards and the money history have them to read.
      if (share.type == core::AccountType::Asset &&
          i < static_cast<std::int64_t>(kMoneyRoles.size())) {
        account["role"] = std::string(kMoneyRoles[static_cast<std::size_t>(i)]);
      }
      accounts.push_back(std::move(account));
    }
  }
  return accounts;
}

void set_up_company(BooksContext& books) {
  call_or_abort(books, "setupCompany",
                Json{{"name", "Benchmark Traders Ltd"},
                     {"packId", "ke"},
                     {"packVersion", "bench"},
                     {"currency", std::string(kCurrency)},
                     {"fiscalYearStart", "01-01"},
                     {"startDate", std::string(kReportBookFirstDay)},
                     {"accounts", chart_template()},
                     {"rules", Json::array()}});
}

// Numbered from 1, so index 0 of the branches is "br-1". The rows and the entries' tags both get
// their ids here, which keeps every tag pointing at an existing row.
std::string dimension_id(const DimensionShare& share, std::int64_t index) {
  return std::string(share.id_prefix) + std::to_string(index + 1);
}

// Written as rows: tags have no engine method of their own yet.
void add_dimensions(BooksContext& books) {
  for (const DimensionShare& share : kDimensions) {
    for (std::int64_t i = 0; i < share.count; ++i) {
      const std::string name = std::string(share.name_word) + " " + std::to_string(i + 1);
      // The code is the word's first three letters and the number, such as "Bra1" or "Dep1".
      if (!sql_execute(books.connection,
                       "INSERT INTO dimensions(id,kind,code,name) VALUES(?,?,?,?)",
                       {dimension_id(share, i), std::string(share.kind),
                        std::string(share.name_word.substr(0, 3)) + std::to_string(i + 1), name})) {
        std::abort();
      }
    }
  }
}

// Every code has five digits, so sorting them as text also sorts them as numbers. EntryMaker finds
// the busy accounts by position and depends on this order.
std::vector<ChartAccount> read_chart(BooksContext& books) {
  auto rows =
      query_all_rows(books.connection, "SELECT id,code,name,type FROM accounts ORDER BY code");
  if (!rows) std::abort();
  std::vector<ChartAccount> chart;
  for (const RowMap& row : *rows) {
    auto id = row_str(row, "id");
    auto code = row_str(row, "code");
    auto name = row_str(row, "name");
    auto type = row_str(row, "type");
    if (!id || !code || !name || !type) std::abort();
    chart.push_back({std::string(*id), journal_account_name(*type, *code, *name)});
  }
  return chart;
}

std::vector<std::string> book_days() {
  auto count = core::days_between(kReportBookFirstDay, kReportBookLastDay);
  if (!count) std::abort();
  std::vector<std::string> days;
  // The bound is inclusive, so the last day belongs to the list as well as the first.
  for (std::int64_t i = 0; i <= *count; ++i) {
    auto day = core::add_days(kReportBookFirstDay, i);
    if (!day) std::abort();
    days.push_back(std::move(*day));
  }
  return days;
}

// Draws the entries one by one, from the fixed seed, until the journal holds
// the lines asked for.
class EntryMaker {
 public:
  // The total must be at least 2, since a single line has nothing to balance it; the maker does
  // not check this itself.
  EntryMaker(std::span<const ChartAccount> chart, std::int64_t lines)
      : chart_(chart), days_(book_days()), lines_(lines) {
    // Positions where each type begins in the sorted chart: 0, 250, 400, 450 and 650. The busy
    // accounts are the eight from each of these on.
    std::int64_t first_of_type = 0;
    for (const ChartShare& share : kChart) {
      for (std::int64_t i = 0; i < kBusyAccountsPerType; ++i) busy_.push_back(first_of_type + i);
      first_of_type += share.count;
    }
  }

  // The order of draws is part of the book: line count, tags, then account, magnitude and sign for
  // each line. An added or moved draw changes everything after it.
  std::optional<core::JournalDraft> next() {
    const std::int64_t remaining = lines_ - done_;
    if (remaining == 0) return std::nullopt;
    const std::int64_t count = lines_in_entry(remaining);
    core::JournalDraft draft;
    draft.date =
        days_[static_cast<std::size_t>(done_ * static_cast<std::int64_t>(days_.size()) / lines_)];
    draft.memo = "Entry " + std::to_string(++entries_);
    // Drawn once for the entry, so all its lines carry the same tags.
    const core::Dims dims = entry_dims();
    std::int64_t sum = 0;
    for (std::int64_t i = 0; i < count; ++i) {
      core::JournalLine& line = draft.lines.emplace_back();
      line.account_id = chart_[line_account()].id;
      line.dims = dims;
      // The last line gets an account but no amount of its own; it closes the entry below.
      if (i + 1 < count) {
        const std::int64_t magnitude = kMinLineMinorUnits + random_.below(kLineMinorUnitsSpread);
        line.amount = random_.chance_percent(50) ? magnitude : -magnitude;
        sum += line.amount;
      }
    }
    // The first line's magnitude is at least 100, so one unit more never makes it zero.
    if (sum == 0) {
      // Without this the closing line would be zero. Amounts of 100 and -100 become 101 and -100,
      // and the last line is then -1.
      draft.lines.front().amount += 1;
      sum = 1;
    }
    // Makes the entry sum to zero: after 300 and -120 the last line is -180.
    draft.lines.back().amount = -sum;
    done_ += count;
    return draft;
  }

  std::int64_t entries() const { return entries_; }

 private:
  // 2 to 8 lines, never leaving one line over for a last entry.
  std::int64_t lines_in_entry(std::int64_t remaining) {
    // The draw is 0 to 6, giving 2 to 8 lines.
    std::int64_t count = kMinEntryLines + random_.below(kMaxEntryLines - kMinEntryLines + 1);
    if (count > remaining) count = remaining;
    // With 9 lines remaining, a draw of 8 becomes 7 and leaves 2; with 6 remaining, a draw of 5
    // becomes 6 and leaves none. Only the maximum is lowered, so the count stays within its range.
    if (remaining - count == 1) count += count == kMaxEntryLines ? -1 : 1;
    return count;
  }

  std::size_t line_account() {
    if (random_.chance_percent(kBusyLinePercent)) {
      return static_cast<std::size_t>(
          busy_[static_cast<std::size_t>(random_.below(static_cast<std::int64_t>(busy_.size())))]);
    }
    return static_cast<std::size_t>(random_.below(static_cast<std::int64_t>(chart_.size())));
  }

  core::Dims entry_dims() {
    std::array<std::optional<std::string>, kDimensions.size()> tags;
    for (std::size_t k = 0; k < kDimensions.size(); ++k) {
      if (random_.chance_percent(kDimensions[k].entry_percent)) {
        tags[k] = dimension_id(kDimensions[k], random_.below(kDimensions[k].count));
      }
    }
    return core::Dims{std::move(tags[0]), std::move(tags[1]), std::move(tags[2])};
  }

  // Only a view: the chart's vector must outlive the maker.
  std::span<const ChartAccount> chart_;
  std::vector<std::string> days_;
  std::vector<std::int64_t> busy_;
  std::int64_t lines_;
  std::int64_t done_ = 0;
  std::int64_t entries_ = 0;
  // Each maker starts again from the same seed, so the same chart and line total give the same
  // entries.
  SplitMix64 random_{kSeed};
};

// Each name belongs to the draft line at the same index, so names needs at least as many items as
// the draft has lines.
void write_journal_entry(std::FILE* journal, const core::JournalDraft& draft,
                         const std::vector<std::string_view>& names) {
  std::string text = draft.date + " " + draft.memo + "\n";
  for (std::size_t i = 0; i < draft.lines.size(); ++i) {
    text += "    ";
    text += names[i];
    // Two spaces are needed here: account names contain single spaces, and plain-text accounting
    // tools end the name at a double one.
    text += "  ";
    text += kCurrency;
    text += ' ';
    text += decimal_text(draft.lines[i].amount);
    text += '\n';
  }
  text += '\n';
  if (std::fwrite(text.data(), 1, text.size(), journal) != text.size()) std::abort();
}

}  // namespace

// Clock and id source share one host, in place of the real time and random ids that
// kept_report_book uses to reopen a book.
BooksContext open_report_book(const std::string& path) {
  auto host = std::make_shared<test_support::FixedHost>();
  auto books =
      open_books_file(path, test_support::fixed_clock(host), test_support::counting_ids(host));
  if (!books) std::abort();
  return std::move(*books);
}

// The book must not be set up yet. Accounts have to exist before read_chart looks for them, and
// tags before entries use them. A null journal skips the plain-text copy; otherwise the caller
// keeps the stream and closes it.
ReportBookSize generate_report_book(BooksContext& books, std::int64_t lines, std::FILE* journal) {
  if (lines < kReportBookMinLines || lines > kReportBookMaxLines) std::abort();
  set_up_company(books);
  add_dimensions(books);
  const std::vector<ChartAccount> chart = read_chart(books);
  // Keys and values are views into the strings of chart, which therefore must stay unchanged while
  // the map is in use.
  std::unordered_map<std::string_view, std::string_view> name_of_id;
  for (const ChartAccount& account : chart) name_of_id.emplace(account.id, account.journal_name);
  EntryMaker maker(chart, lines);
  std::vector<std::string_view> names;
  append_sealed_entries(books, [&]() {
    std::optional<core::JournalDraft> draft = maker.next();
    // The text is written before the draft is handed over, so both copies hold the same entries in
    // the same order. An empty draft marks the end and writes nothing.
    if (draft && journal != nullptr) {
      names.clear();
      for (const core::JournalLine& line : draft->lines) {
        const auto found = name_of_id.find(line.account_id);
        if (found == name_of_id.end()) std::abort();
        names.push_back(found->second);
      }
      write_journal_entry(journal, *draft, names);
    }
    return draft;
  });
  // The requested total is exact, because the maker stops only when its lines reach it.
  return ReportBookSize{lines, maker.entries(), static_cast<std::int64_t>(chart.size())};
}

// Keeps one book for each line count and returns its path. The empty file "made" vouches for a
// finished book.
std::string kept_report_book(std::int64_t lines) {
  namespace fs = std::filesystem;
  const fs::path folder =
      fs::path(test_paths::source_dir()) / "build/bench/kept-books" / std::to_string(lines);
  const fs::path book = folder / kReportBookFile;
  const fs::path made = folder / "made";
  if (fs::exists(made)) {
    // A book of an older schema no longer opens.
    if (open_books_file(book.string(), tools::utc_now_rfc3339, tools::random_uuid_v4)) {
      return book.string();
    }
  }
  // Reached when the mark is missing or the book does not open; the whole folder goes, so nothing
  // of a broken-off run mixes with the new book.
  fs::remove_all(folder);
  fs::create_directories(folder);
  {
    // The inner scope closes the book before the mark is written.
    BooksContext books = open_report_book(book.string());
    generate_report_book(books, lines, nullptr);
  }
  // Written last: a run stopped during generation leaves no mark, and the next call starts over.
  std::FILE* mark = std::fopen(made.c_str(), "w");
  if (mark == nullptr) std::abort();
  std::fclose(mark);
  return book.string();
}

// Asset 10000 named "Cash 0" becomes "Assets:10000 Cash 0". The code keeps accounts of equal name
// apart.
std::string journal_account_name(std::string_view type_word, std::string_view code,
                                 std::string_view name) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 5> kTopLevel{{
      {"asset", "Assets"},
      {"liability", "Liabilities"},
      {"equity", "Equity"},
      {"income", "Income"},
      {"expense", "Expenses"},
  }};
  const auto top = std::ranges::find(kTopLevel, type_word,
                                     &std::pair<std::string_view, std::string_view>::first);
  // An unknown type word aborts, since such an account would have no top level to stand under.
  if (top == kTopLevel.end()) std::abort();
  std::string text(top->second);
  text += ':';
  text += code;
  text += ' ';
  text += name;
  return text;
}

// The sign is written separately because whole units alone would lose it: -5 gives "-0.05", and
// 123456 gives "1234.56".
std::string decimal_text(std::int64_t minor_units) {
  const bool negative = minor_units < 0;
  // Negated in unsigned arithmetic, so the most negative value has a magnitude too.
  const std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(minor_units)
                                           : static_cast<std::uint64_t>(minor_units);
  const std::uint64_t cents = magnitude % 100;
  std::string text = negative ? "-" : "";
  text += std::to_string(magnitude / 100);
  text += '.';
  // Both digits are written one by one, so 5 cents keeps its leading zero.
  text += static_cast<char>('0' + cents / 10);
  text += static_cast<char>('0' + cents % 10);
  return text;
}

}  // namespace tavoro::db
