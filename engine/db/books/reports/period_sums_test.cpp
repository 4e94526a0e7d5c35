/*
 * Checks how a period is cut into months and days, then checks the sums built on that cut against
 * direct sums of the daily rows. The fixture posts a pseudo-random but repeatable book, asks for
 * balances and activity openings over drawn periods, filters and splits, and computes each
 * expected answer with its own plain statement over the daily tables. One test compares the stored
 * month-end tables and the list of combinations with those same daily rows. The book, the periods
 * and the options all draw from one generator state, so an added or moved draw changes every later
 * one in that test.
 */
#include "db/books/reports/period_sums.hpp"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/dates.hpp"
#include "db/books/reports/account_balances.hpp"
#include "db/books/reports/reports_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;

// Each case gives a period and the exact cut expected. For 2023-11-15 to 2024-03-10, November
// starts late and March ends early, so the whole months are December to February: `after` is the
// month before December, 2023-11, and `through` is 2024-02.
TEST(PeriodCutTest, WholeMonthsComeFromMonthEndsAndTheRestFromDays) {
  struct Case {
    const char* name;
    LedgerPeriod period;
    // No value means that no whole month fits, or that the period ends before it starts; in the
    // first case the days hold the entire period.
    std::optional<MonthRange> months;
    // Pairs rather than DayRange, which declares no equality for EXPECT_EQ to use.
    std::vector<std::pair<std::string, std::string>> days;
  };
  // The open start begins on the first day of January 0100, so `after` becomes 0099-12. That sorts
  // before the first month a stored date can have, and the month sums then leave out their second
  // look-up.
  const Case cases[] = {
      {"whole months", {"2024-01-01", "2024-03-31"}, MonthRange{"2023-12", "2024-03"}, {}},
      {"leap February", {"2024-02-01", "2024-02-29"}, MonthRange{"2024-01", "2024-02"}, {}},
      {"a day short of February's end",
       {"2024-02-01", "2024-02-28"},
       std::nullopt,
       {{"2024-02-01", "2024-02-28"}}},
      {"ragged both ends",
       {"2023-11-15", "2024-03-10"},
       MonthRange{"2023-11", "2024-02"},
       {{"2023-11-15", "2023-11-30"}, {"2024-03-01", "2024-03-10"}}},
      {"ragged start, year end",
       {"2023-12-31", "2024-12-31"},
       MonthRange{"2023-12", "2024-12"},
       {{"2023-12-31", "2023-12-31"}}},
      {"two partial months, no whole one",
       {"2024-01-20", "2024-02-10"},
       std::nullopt,
       {{"2024-01-20", "2024-02-10"}}},
      {"one day", {"2024-02-29", "2024-02-29"}, std::nullopt, {{"2024-02-29", "2024-02-29"}}},
      {"open start", {"0100-01-01", "2024-06-30"}, MonthRange{"0099-12", "2024-06"}, {}},
      {"open start, mid month",
       {"0100-01-01", "2024-06-12"},
       MonthRange{"0099-12", "2024-05"},
       {{"2024-06-01", "2024-06-12"}}},
      {"end before start", {"2024-03-01", "2024-02-01"}, std::nullopt, {}},
  };
  for (const Case& c : cases) {
    const PeriodCut cut = cut_period(c.period);
    EXPECT_EQ(cut.months.has_value(), c.months.has_value()) << c.name;
    // The ends are compared only when both sides have months; a range on one side alone has
    // already failed the check above.
    if (cut.months && c.months) {
      EXPECT_EQ(cut.months->after, c.months->after) << c.name;
      EXPECT_EQ(cut.months->through, c.months->through) << c.name;
    }
    std::vector<std::pair<std::string, std::string>> days;
    for (const DayRange& range : cut.days) days.emplace_back(range.from, range.to);
    // Order counts here: the days left at the start come before those left at the end.
    EXPECT_EQ(days, c.days) << c.name;
  }
}

// A generated book: entries over three years (a leap year among them) posted
// in random date order, so most lines land before months already kept, on
// random accounts and tag combinations.
class PeriodSumsTest : public test_support::ReportsTest {
 public:
  // The base set-up has to run first, since the dimensions are added to the book it prepares. The
  // tags "east", "west" and "ops", which the generated lines also use, are not added here and so
  // must come from that base.
  void SetUp() override {
    ReportsTest::SetUp();
    add_dimension("north", "branch", false, true);
    add_dimension("sales-team", "department");
    add_dimension("p-1", "project");
    add_dimension("p-2", "project");
  }

  // Gives a number from 0 to `below` - 1 and advances the shared state; `below` must not be zero.
  std::uint32_t next(std::uint32_t below) {
    // Unsigned arithmetic wraps at 64 bits by definition, so the sequence is the same on every
    // platform.
    state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
    // The shift keeps the upper 31 bits, because the low bits of a multiply-and-add generator
    // repeat in short cycles and a small `below` would show it.
    return static_cast<std::uint32_t>((state_ >> 33) % below);
  }

  // Each value is about equally likely, so an empty string in a list of tags leaves the tag out in
  // roughly one draw of N.
  template <std::size_t N>
  std::string pick(const std::array<std::string_view, N>& values) {
    return std::string(values[next(N)]);
  }

  std::string random_day() {
    // The three years hold 365 + 366 + 365 = 1096 days, so offsets 0 to 1095 stay inside the book.
    // The draw can also give 1096 and 1097, which fall in 2026 and are brought back to its last
    // day below.
    const std::int64_t offset = next(3 * 366);
    const auto day = core::add_days("2023-01-01", offset);
    return day && *day <= "2025-12-31" ? *day : std::string("2025-12-31");
  }

  // Days where a cut changes shape: month ends and starts, the leap day, the
  // book's first and last days, and days outside the book.
  std::string edge_or_random_day() {
    static constexpr std::array<std::string_view, 14> kEdges{
        "2023-01-01", "2023-01-31", "2023-02-28", "2023-12-31", "2024-01-01",
        "2024-02-28", "2024-02-29", "2024-03-01", "2024-06-30", "2024-07-01",
        "2025-12-31", "2022-06-15", "2026-01-01", "2024-11-30"};
    // Half the draws take an edge: purely random days would seldom hit a month's first or last
    // day, where a whole month turns into a range of days.
    return next(2) ? pick(kEdges) : random_day();
  }

  // Posts entries of two to four lines that each sum to nought. Accounts are drawn per line, so
  // one entry may touch the same account more than once, with different tags.
  void generate_book(int entries) {
    static constexpr std::array<std::string_view, 7> kAccounts{"cash",    "bank", "sales", "rent",
                                                               "capital", "ap",   "ar"};
    static constexpr std::array<std::string_view, 4> kBranches{"", "east", "west", "north"};
    static constexpr std::array<std::string_view, 3> kDepartments{"", "ops", "sales-team"};
    static constexpr std::array<std::string_view, 3> kProjects{"", "p-1", "p-2"};
    for (int i = 0; i < entries; ++i) {
      std::string date = edge_or_random_day();
      // ISO dates sort as text in calendar order, so plain string comparison finds the edges that
      // lie outside the book.
      if (date < "2023-01-01" || date > "2025-12-31") date = random_day();
      const std::uint32_t count = 2 + next(3);
      std::vector<std::int64_t> amounts;
      std::int64_t sum = 0;
      // Stops one short of `count`: the last line is the one that balances the entry.
      for (std::uint32_t n = 0; n + 1 < count; ++n) {
        const std::int64_t magnitude = 1 + next(90000);
        amounts.push_back(next(2) ? magnitude : -magnitude);
        sum += amounts.back();
      }
      // With a sum of nought the balancing line would be nought too. Moving the first amount one
      // further from zero avoids that without making it zero itself: 500 and -500 become 501 and
      // -500, the sum is 1 and the last line is -1.
      if (sum == 0) {
        const std::int64_t away = amounts.front() > 0 ? 1 : -1;
        amounts.front() += away;
        sum += away;
      }
      amounts.push_back(-sum);
      Json lines = Json::array();
      for (const std::int64_t amount : amounts) {
        Json line{{"accountId", pick(kAccounts)}, {"amount", amount}};
        Json dims = Json::object();
        const std::string branch = pick(kBranches);
        const std::string department = pick(kDepartments);
        const std::string project = pick(kProjects);
        // An untagged kind is left out of the line rather than sent as an empty id; the daily rows
        // then hold '' for it.
        if (!branch.empty()) dims["branch"] = branch;
        if (!department.empty()) dims["department"] = department;
        if (!project.empty()) dims["project"] = project;
        if (!dims.empty()) line["dims"] = dims;
        lines.push_back(line);
      }
      const Json draft{
          {"date", date}, {"memo", "Generated"}, {"source", "manual"}, {"lines", lines}};
      const auto posted = post_entry(*ctx, test_support::draft_of(draft.dump()));
      // ASSERT_TRUE returns from the function it stands in, so this helper has to stay void. The
      // draft is printed so that a refused entry can be posted again by itself.
      ASSERT_TRUE(posted) << posted.error().message << " " << draft.dump();
    }
  }

  // About one period in five keeps the default start of LedgerPeriod.
  LedgerPeriod random_period() {
    LedgerPeriod period;
    if (next(5) != 0) period.from = edge_or_random_day();
    period.to = edge_or_random_day();
    // Only a quarter of the reversed periods are put in order. The others stay reversed, so that
    // the empty cut is read as well and must give an empty list.
    if (next(4) == 0 && period.from > period.to) std::swap(period.from, period.to);
    return period;
  }

  // Half the draws carry no filter, and the split is drawn separately. "west" with "p-2" names two
  // kinds even without a split, so it reads the combinations; "east" alone, or split by branch,
  // names one kind and reads the balances by tag.
  DimensionReportOptions random_options() {
    DimensionReportOptions options;
    switch (next(6)) {
      case 0:
        options.filter = DimensionFilter{"east", std::nullopt, std::nullopt};
        break;
      case 1:
        options.filter = DimensionFilter{"west", std::nullopt, "p-2"};
        break;
      case 2:
        options.filter = DimensionFilter{std::nullopt, "ops", std::nullopt};
        break;
      default:
        break;
    }
    if (next(2)) {
      constexpr DimensionKind kKinds[] = {DimensionKind::Branch, DimensionKind::Department,
                                          DimensionKind::Project};
      options.by_dimension = kKinds[next(3)];
    }
    return options;
  }

  // Absent options are left out of the JSON instead of being written as null.
  static Json options_json(const DimensionReportOptions& options) {
    Json json = Json::object();
    if (options.filter) {
      Json filter = Json::object();
      if (options.filter->branch_id) filter["branchId"] = *options.filter->branch_id;
      if (options.filter->department_id) filter["departmentId"] = *options.filter->department_id;
      if (options.filter->project_id) filter["projectId"] = *options.filter->project_id;
      json["filter"] = filter;
    }
    if (options.by_dimension) {
      // Indexed by the enum's value, so the words must stay in the order of DimensionKind: branch,
      // department, project.
      constexpr const char* kWords[] = {"branch", "department", "project"};
      json["byDimension"] = kWords[static_cast<std::size_t>(*options.by_dimension)];
    }
    return json;
  }

  // The reads as they were before the month-end balances: every daily row of
  // the period, grouped by account and split dimension, through the same
  // selection of non-zero accounts.
  Json reference_balances(const LedgerPeriod& period, const DimensionReportOptions& options) {
    const DimensionFilter filter = options.filter.value_or(DimensionFilter{});
    // Without a filter or a split the tags play no part, so the untagged daily table is enough.
    const bool per_account = !options.by_dimension && filter == DimensionFilter{};
    // The order fixes the numbers in the text below: the period's end is ?1 and its start ?2. The
    // filter's values are appended after them and take the numbers from ?3 on.
    std::vector<SqlValue> params{SqlValue(period.to), SqlValue(period.from)};
    constexpr const char* kColumns[] = {"d.branch_id", "d.department_id", "d.project_id"};
    std::string sql = "SELECT a.id AS id,";
    sql += options.by_dimension ? kColumns[static_cast<std::size_t>(*options.by_dimension)] : "''";
    sql += " AS dim,SUM(d.signed) AS total FROM accounts a CROSS JOIN ";
    sql += per_account ? "account_daily d" : "account_daily_dims d";
    sql += " ON d.account_id=a.id AND d.date<=?1 AND d.date>=?2";
    if (!per_account) sql += " AND " + dims_where_clause(filter, "d", params);
    sql += " GROUP BY 1,2 ORDER BY 1,2";
    std::optional<SplitColumns> split;
    if (options.by_dimension) split = *SplitColumns::load(*ctx, *options.by_dimension);
    struct Sums {
      std::vector<std::int64_t> columns;
      // Takes the sums whose dimension id has no split column, and everything when there is no
      // split.
      std::int64_t outside = 0;
      std::int64_t total = 0;
    };
    // An ordered map, because JSON arrays compare element by element and the accounts must come
    // out in id order.
    std::map<std::string, Sums> sums;
    const auto rows = query_all_rows(db(), sql, params);
    EXPECT_TRUE(rows);
    for (const RowMap& row : *rows) {
      Sums& account = sums[std::get<std::string>(row.at("id"))];
      const std::int64_t sum = std::get<std::int64_t>(row.at("total"));
      // Only an account's first row changes the size, filling the columns with zeros; later rows
      // find it already right and keep their sums.
      account.columns.resize(split ? split->size() : 0);
      account.total += sum;
      const auto column =
          split ? split->index_of(std::get<std::string>(row.at("dim"))) : std::nullopt;
      (column ? account.columns[*column] : account.outside) += sum;
    }
    Json list = Json::array();
    for (const auto& [id, account] : sums) {
      // An account counts as moved when one of its parts is not nought, even if the parts cancel:
      // 500 for "east" and -500 for "west" total nought, yet the account is listed when split by
      // branch. Without a split the same sums meet in `outside`, and it is left out.
      bool moved = account.outside != 0;
      Json values = Json::array();
      for (std::size_t i = 0; i < account.columns.size(); ++i) {
        moved = moved || account.columns[i] != 0;
        const auto& dimension = split->dimensions()[i];
        // The column without a dimension is the unassigned one and is written as null.
        values.push_back(Json{{"dimension", dimension ? serialize_dimension(*dimension) : Json()},
                              {"value", account.columns[i]}});
      }
      if (!moved) continue;
      list.push_back(Json{{"accountId", id}, {"signed", account.total}, {"columns", values}});
    }
    return list;
  }

  // Scopes of each shape the reads serve: no tag, one kind (filtered, split,
  // filtered and split by the same kind), and two or three kinds.
  struct Scope {
    const char* name;
    DimensionReportOptions options;
  };
  // Fixed scopes, so that each shape is read on every run whatever the generator draws.
  static std::vector<Scope> scopes() {
    using K = DimensionKind;
    const auto filter = [](const char* branch, const char* department, const char* project) {
      const auto named = [](const char* id) {
        return id ? std::optional<std::string>(id) : std::nullopt;
      };
      return std::optional(DimensionFilter{named(branch), named(department), named(project)});
    };
    // The entries down to "one project split by project" name one kind at most and take their
    // whole months from the running balances by account or by tag; the last three name two or more
    // and take them from the combinations. In "a branch filter naming a department" the id "ops"
    // exists but never stands in a branch column, so nothing matches.
    return {
        {"no tag", {}},
        {"one branch", {filter("east", nullptr, nullptr), std::nullopt}},
        {"the default branch", {filter("north", nullptr, nullptr), std::nullopt}},
        {"one department", {filter(nullptr, "ops", nullptr), std::nullopt}},
        {"one project", {filter(nullptr, nullptr, "p-2"), std::nullopt}},
        {"a branch filter naming a department", {filter("ops", nullptr, nullptr), std::nullopt}},
        {"split by branch", {std::nullopt, K::Branch}},
        {"split by department", {std::nullopt, K::Department}},
        {"split by project", {std::nullopt, K::Project}},
        {"one branch split by branch", {filter("west", nullptr, nullptr), K::Branch}},
        {"one project split by project", {filter(nullptr, nullptr, "p-1"), K::Project}},
        {"one branch split by department", {filter("east", nullptr, nullptr), K::Department}},
        {"a branch and a project", {filter("west", nullptr, "p-2"), std::nullopt}},
        {"every kind split by branch", {filter("north", "sales-team", "p-1"), K::Branch}},
    };
  }

  // The account's activity opening at `from`, and each column's, against the
  // daily rows before it.
  void expect_openings(const std::string& account, const std::string& from,
                       const DimensionReportOptions& options, std::string_view name = {}) {
    // The end lies past every day the tests open at, so `from` is not after `to`. One line of
    // activity is enough, as only the openings are compared.
    const Json input{{"accountId", account}, {"from", from}, {"to", "2026-12-31"}, {"limit", 1}};
    const Json result =
        reply("accountActivity", Json::array({input, options_json(options)}).dump());
    const DimensionFilter filter = options.filter.value_or(DimensionFilter{});
    EXPECT_EQ(result["total"]["opening"], reference_opening(account, from, filter, std::nullopt))
        << account << " from " << from << " " << options_json(options) << " " << name;
    if (!options.by_dimension) return;
    const auto columns = *dimension_columns(*ctx, *options.by_dimension);
    // The sizes must agree before the loop reads the reply's columns by index.
    ASSERT_EQ(result["columns"].size(), columns.size());
    for (std::size_t c = 0; c < columns.size(); ++c) {
      // A column without a dimension becomes a SplitColumn without an id, which selects the
      // unassigned lines.
      const SplitColumn column{*options.by_dimension,
                               columns[c] ? std::optional(columns[c]->id) : std::nullopt};
      EXPECT_EQ(result["columns"][c]["value"]["opening"],
                reference_opening(account, from, filter, column))
          << account << " from " << from << " column " << c << " " << name;
    }
  }

  // Sums the daily rows strictly before `from`, as the movement of that day belongs to the
  // activity and not to its opening. The rows by combination also serve when there is no filter,
  // since they add up to the whole account.
  std::int64_t reference_opening(const std::string& account, const std::string& from,
                                 const DimensionFilter& filter,
                                 const std::optional<SplitColumn>& column) {
    std::vector<SqlValue> params{SqlValue(account), SqlValue(from)};
    // Built in a statement of its own because it appends to `params`, which the query below then
    // passes along complete.
    const std::string where = dims_where_clause(filter, "d", params, column);
    const auto value = query_scalar(db(),
                                    "SELECT coalesce(SUM(d.signed),0) FROM account_daily_dims d "
                                    "WHERE d.account_id=?1 AND d.date<?2 AND " +
                                        where,
                                    params);
    EXPECT_TRUE(value);
    return std::get<std::int64_t>(*value);
  }

 private:
  // GoogleTest makes a new fixture for each test, so every test starts from this same state. A
  // failure repeats on the next run, and tests that first generate 300 entries get the same book.
  std::uint64_t state_ = 20240229;
};

TEST_F(PeriodSumsTest, MonthEndsHoldEverythingUpToTheirMonthsEndAfterBackDatedLines) {
  generate_book(300);
  // Each running balance against the daily rows up to its month's end.
  EXPECT_EQ(count("SELECT count(*) FROM account_month_end m WHERE m.running <> "
                  "(SELECT SUM(d.signed) FROM account_daily d WHERE d.account_id=m.account_id "
                  "AND substr(d.date,1,7)<=m.month)"),
            0);
  // All four key columns must match. A missing tag is stored as '' and not as null, so equality
  // also pairs up the untagged combinations.
  EXPECT_EQ(count("SELECT count(*) FROM account_month_end_dims m WHERE m.running <> "
                  "(SELECT SUM(d.signed) FROM account_daily_dims d WHERE "
                  "d.account_id=m.account_id AND d.branch_id=m.branch_id AND "
                  "d.department_id=m.department_id AND d.project_id=m.project_id AND "
                  "substr(d.date,1,7)<=m.month)"),
            0);
  // By tag: each kind's column of the daily rows, leaving out the lines
  // without a tag of that kind, which keep no row by tag.
  const std::string tags =
      "SELECT account_id,'branch' AS kind,branch_id AS dimension_id,date,signed FROM "
      "account_daily_dims WHERE branch_id<>'' UNION ALL SELECT "
      "account_id,'department',department_id,date,signed FROM account_daily_dims WHERE "
      "department_id<>'' UNION ALL SELECT account_id,'project',project_id,date,signed FROM "
      "account_daily_dims WHERE project_id<>''";
  // The first seven characters of a date are its month, so 2024-02-29 counts towards 2024-02. A
  // balance with no daily row behind it would be compared with null and not counted here; the set
  // comparisons below catch such a row.
  EXPECT_EQ(count("WITH t AS (" + tags +
                  ") SELECT count(*) FROM account_month_end_tags m WHERE m.running <> (SELECT "
                  "SUM(t.signed) FROM t WHERE t.account_id=m.account_id AND t.kind=m.kind AND "
                  "t.dimension_id=m.dimension_id AND substr(t.date,1,7)<=m.month)"),
            0);
  // EXCEPT keeps what the left side has and the right side lacks, so this finds months in which a
  // tag moved but has no balance.
  EXPECT_EQ(count("WITH t AS (" + tags +
                  ") SELECT count(*) FROM (SELECT DISTINCT account_id,kind,dimension_id,"
                  "substr(date,1,7) FROM t EXCEPT SELECT account_id,kind,dimension_id,month FROM "
                  "account_month_end_tags)"),
            0);
  // The other direction: balances kept for months in which the tag did not move.
  EXPECT_EQ(count("WITH t AS (" + tags +
                  ") SELECT count(*) FROM (SELECT account_id,kind,dimension_id,month FROM "
                  "account_month_end_tags EXCEPT SELECT account_id,kind,dimension_id,"
                  "substr(date,1,7) FROM t)"),
            0);
  // A row for exactly the months each account or combination moved in.
  EXPECT_EQ(count("SELECT count(*) FROM (SELECT account_id,month FROM account_month_end EXCEPT "
                  "SELECT account_id,substr(date,1,7) FROM account_daily)"),
            0);
  // The reverse of the check above: months in which an account moved but has no balance.
  EXPECT_EQ(count("SELECT count(*) FROM (SELECT DISTINCT account_id,substr(date,1,7) FROM "
                  "account_daily EXCEPT SELECT account_id,month FROM account_month_end)"),
            0);
  // Each combination once, with the first and last months it moved in.
  const std::string combinations =
      "SELECT account_id,branch_id,department_id,project_id,min(substr(date,1,7)),"
      "max(substr(date,1,7)) FROM account_daily_dims GROUP BY 1,2,3,4";
  // EXCEPT pairs columns by position, so the select list has to follow the column order of
  // account_combinations. The first and last months are compared too, so a wrong one fails even
  // where the tags agree.
  EXPECT_EQ(count("SELECT count(*) FROM (" + combinations +
                  " EXCEPT SELECT * FROM account_combinations)"),
            0);
  EXPECT_EQ(count("SELECT count(*) FROM (SELECT * FROM account_combinations EXCEPT " +
                  combinations + ")"),
            0);
}

// Draws the period and the options afresh each time, so cuts and scopes meet in pairings that no
// fixed list would hold.
TEST_F(PeriodSumsTest, BalancesOverRandomPeriodsAndTagsMatchTheDailyTables) {
  generate_book(300);
  int moved = 0;
  for (int i = 0; i < 250; ++i) {
    const LedgerPeriod period = random_period();
    const DimensionReportOptions options = random_options();
    const Json args =
        Json::array({Json{{"from", period.from}, {"to", period.to}}, options_json(options)});
    const Json expected = reference_balances(period, options);
    // Counts the periods that hold something, since two empty lists would also compare equal and
    // prove little.
    moved += expected.empty() ? 0 : 1;
    EXPECT_EQ(reply("balances", args.dump()), expected)
        << period.from << ".." << period.to << " " << args.dump();
    // The balance sheet reads from the beginning of the books to its date.
    if (i % 5 == 0) {
      // Read through period_balances directly instead of a request, with the start fixed at the
      // earliest date so that the sum runs over all the book up to `to`.
      const LedgerPeriod sheet{std::string(kEarliestReportDate), period.to};
      const auto balances = period_balances(*ctx, sheet, options);
      ASSERT_TRUE(balances);
      EXPECT_EQ(serialize_period_balances(*balances), reference_balances(sheet, options))
          << "as at " << period.to << " " << args.dump();
    }
  }
  EXPECT_GT(moved, 150);  // the periods mostly hold movement
}

TEST_F(PeriodSumsTest, ActivityOpeningsMatchTheDailyTables) {
  generate_book(200);
  const std::array<std::string, 4> accounts{"cash", "bank", "sales", "capital"};
  for (int i = 0; i < 60; ++i) {
    const std::string& account = accounts[next(4)];
    std::string from = edge_or_random_day();
    // Opening at the earliest date leaves nothing before it, so the first round expects an opening
    // of nought.
    if (i == 0) from = std::string(kEarliestReportDate);
    expect_openings(account, from, random_options());
  }
}

// Every shape of scope, each over its own random periods: reads naming one
// kind come from the balances by tag, those naming more from the
// combinations, and both must give what the daily rows give.
TEST_F(PeriodSumsTest, EachShapeOfScopeMatchesTheDailyTables) {
  generate_book(300);
  for (const Scope& scope : scopes()) {
    // Counted for each scope, so that one which wrongly finds nothing cannot hide behind the
    // others.
    int moved = 0;
    for (int i = 0; i < 30; ++i) {
      const LedgerPeriod period = random_period();
      const Json args = Json::array(
          {Json{{"from", period.from}, {"to", period.to}}, options_json(scope.options)});
      const Json expected = reference_balances(period, scope.options);
      moved += expected.empty() ? 0 : 1;
      EXPECT_EQ(reply("balances", args.dump()), expected)
          << scope.name << " " << period.from << ".." << period.to;
      if (i % 3 == 0) {
        const LedgerPeriod sheet{std::string(kEarliestReportDate), period.to};
        const auto balances = period_balances(*ctx, sheet, scope.options);
        ASSERT_TRUE(balances);
        EXPECT_EQ(serialize_period_balances(*balances), reference_balances(sheet, scope.options))
            << scope.name << " as at " << period.to;
      }
    }
    // Only a filter naming no dimension of its kind finds nothing.
    if (std::string_view(scope.name) != "a branch filter naming a department") {
      // More than ten of the thirty periods must hold movement; the rest may be reversed or fall
      // where the scope has none.
      EXPECT_GT(moved, 10) << scope.name;
    } else {
      // Equal results are not enough for this scope: the expected lists themselves must all be
      // empty.
      EXPECT_EQ(moved, 0);
    }
  }
  // Activity openings, whose split columns each narrow the scope to one id of
  // the kind: with a filter of the same kind, every other column is empty.
  const std::array<std::string, 3> accounts{"cash", "sales", "ap"};
  for (const Scope& scope : scopes()) {
    for (int i = 0; i < 6; ++i) {
      // The first round opens the day after the book's last date, so the opening is the sum of
      // everything posted in the scope; the others open at edges or random days.
      expect_openings(accounts[next(3)], i == 0 ? "2026-01-01" : edge_or_random_day(),
                      scope.options, scope.name);
    }
  }
}

}  // namespace
}  // namespace tavoro::db
