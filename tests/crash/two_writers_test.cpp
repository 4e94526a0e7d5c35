// Two processes writing one book file at once: each check that guards a write
// must hold when the write commits, and a writer that waits for the other one
// (well within the busy timeout) must never be refused. Bounded in calls and in
// time.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#include "db/base/books_file.hpp"
#include "db/base/store.hpp"
#include "db/base/testing/pack_fixture.hpp"
#include "db/entry/entry.hpp"
#include "host_services.hpp"

// The writer program as the build made it (tavoro_test_path in cmake/TavoroTargets.cmake).
namespace tavoro::test_paths {
const char* race_writer();
}  // namespace tavoro::test_paths

namespace tavoro::crash {
namespace {

using core::Json;
using Clock = std::chrono::steady_clock;

constexpr std::uint64_t kPosts = 150;
constexpr std::uint64_t kLockRounds = 75;
constexpr std::uint64_t kTargets = 150;
constexpr std::uint64_t kStockBuys = 150;
constexpr std::uint64_t kImports = 100;
constexpr std::uint64_t kItemLists = 100;
constexpr std::uint64_t kMonths = 60;
constexpr std::uint64_t kCostChanges = 500;
constexpr std::uint64_t kRunnerRecords = 300;
constexpr auto kWritersBudget = std::chrono::seconds(120);

struct RaceWriter {
  pid_t pid = -1;
  std::filesystem::path out;
};

std::int64_t count_of(db::BooksContext& books, std::string_view sql) {
  const auto value = db::query_scalar(books.connection, sql);
  const auto* number = value ? std::get_if<std::int64_t>(&*value) : nullptr;
  EXPECT_NE(number, nullptr) << sql;
  return number ? *number : -1;
}

RaceWriter start_race_writer(const std::filesystem::path& dir, const std::string& book,
                             const std::string& mode, std::uint64_t count, int index) {
  RaceWriter writer;
  writer.out = dir / ("writer-" + std::to_string(index) + ".txt");
  std::array<std::string, 4> words{tavoro::test_paths::race_writer(), book, mode,
                                   std::to_string(count)};
  const std::string out = writer.out.string();
  writer.pid = fork();
  if (writer.pid == 0) {
    if (freopen(out.c_str(), "w", stdout) == nullptr) _exit(126);
    dup2(STDOUT_FILENO, STDERR_FILENO);
    std::array<char*, 5> argv{words[0].data(), words[1].data(), words[2].data(), words[3].data(),
                              nullptr};
    execv(argv[0], argv.data());
    _exit(127);
  }
  return writer;
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// Waits for every writer until the budget is spent (then kills them) and checks
// each ended cleanly and was never refused with STORAGE_ERROR.
void finish_writers(std::vector<RaceWriter>& writers) {
  const Clock::time_point deadline = Clock::now() + kWritersBudget;
  for (RaceWriter& writer : writers) {
    int status = 0;
    while (waitpid(writer.pid, &status, WNOHANG) == 0) {
      if (Clock::now() > deadline) {
        kill(writer.pid, SIGKILL);
        waitpid(writer.pid, &status, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const std::string out = read_file(writer.out);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out;
    EXPECT_NE(out.find("storage 0\n"), std::string::npos) << out;
  }
}

// The calls a writer printed as answered ("answered N"), or -1.
std::int64_t answered_by(const RaceWriter& writer) {
  const std::string out = read_file(writer.out);
  const std::size_t at = out.find("answered ");
  if (at == std::string::npos) return -1;
  return std::stoll(out.substr(at + std::string_view("answered ").size()));
}

class TwoWritersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tavoro-writers-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
    book = (dir / "books.sqlite3").string();
    auto opened = open_book();
    ASSERT_TRUE(opened) << opened.error().message;
    const Json pack = db::test_support::read_pack("ke");
    call(*opened, "setupCompany",
         Json::array({db::test_support::setup_input_of(pack, "2024-01-01")}));
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  core::Result<db::BooksContext> open_book() {
    return db::open_books_file(book, tools::utc_now_rfc3339, tools::random_uuid_v4);
  }

  static Json call(db::BooksContext& books, std::string_view method, const Json& args) {
    const auto reply = db::dispatch(books, method, std::vector<Json>(args.begin(), args.end()));
    EXPECT_TRUE(reply) << method << ": " << reply.error().message;
    return reply ? *reply : Json();
  }

  // Lets writers that wait for it go at once; both have opened the book by then
  // (it takes them well under a second).
  void start_together() const {
    std::this_thread::sleep_for(std::chrono::seconds(1));
    std::ofstream(book + ".go").put('\n');
  }

  // A manager's PIN with nobody at the till: the till is locked to all but the
  // background runners' own records.
  static void lock_the_till(db::BooksContext& books) {
    call(books, "saveStaffPin",
         Json::array(
             {Json{{"id", "m1"}, {"name", "Wambui"}, {"tillRole", "manager"}, {"pin", "482913"}}}));
  }

  // Two runner writers over the same kRunnerRecords records at a locked till:
  // each record takes one answer (the till holds the other writer's call of
  // it), and none is left unanswered (`unanswered` counts those).
  void race_runners(const std::string& first, const std::string& second,
                    std::string_view unanswered) {
    std::vector<RaceWriter> writers{start_race_writer(dir, book, first, kRunnerRecords, 0),
                                    start_race_writer(dir, book, second, kRunnerRecords, 1)};
    start_together();
    finish_writers(writers);
    EXPECT_EQ(answered_by(writers[0]) + answered_by(writers[1]),
              static_cast<std::int64_t>(kRunnerRecords));
    auto books = open_book();
    ASSERT_TRUE(books) << books.error().message;
    EXPECT_EQ(count_of(*books, unanswered), 0);
  }

  static std::string account_id(db::BooksContext& books, std::string_view code) {
    const auto id = db::query_scalar(books.connection, "SELECT id FROM accounts WHERE code=?",
                                     {std::string(code)});
    const auto* text = id ? std::get_if<std::string>(&*id) : nullptr;
    EXPECT_NE(text, nullptr) << "no account " << code;
    return text ? *text : std::string();
  }

  std::filesystem::path dir;
  std::string book;
};

TEST_F(TwoWritersTest, NoEntryIsCommittedIntoAPeriodTheOtherWriterLocked) {
  std::vector<RaceWriter> writers{start_race_writer(dir, book, "post", kPosts, 0),
                                  start_race_writer(dir, book, "lock", kLockRounds, 1)};
  finish_writers(writers);

  auto books = open_book();
  ASSERT_TRUE(books) << books.error().message;
  // Writes commit one after the other, so the audit rows are in commit order:
  // each posting is judged against the lock change audited last before it.
  const std::int64_t posted =
      count_of(*books, "SELECT COUNT(*) FROM audit_log WHERE action='journal.post'");
  const std::int64_t locked_posts = count_of(
      *books,
      "SELECT COUNT(*) FROM audit_log p JOIN entries e ON "
      "e.seq=json_extract(p.detail,'$.lastSeq') WHERE p.action='journal.post' AND "
      "e.date<='2024-05-31' AND (SELECT l.action FROM audit_log l WHERE l.id<p.id AND "
      "l.action IN ('period.lock','period.reopen') ORDER BY l.id DESC LIMIT 1)='period.lock'");
  EXPECT_GT(posted, 0);
  EXPECT_EQ(locked_posts, 0) << "of " << posted << " postings";
}

TEST_F(TwoWritersTest, AnEntryReversedByTwoWritersAtOnceIsReversedOnce) {
  {
    auto books = open_book();
    ASSERT_TRUE(books) << books.error().message;
    const std::string rent = account_id(*books, "6000");
    const std::string cash = account_id(*books, "1000");
    const Json draft{
        {"date", "2024-06-10"},
        {"memo", "Target"},
        {"source", "manual"},
        {"lines",
         {{{"accountId", rent}, {"amount", 250}}, {{"accountId", cash}, {"amount", -250}}}}};
    for (std::uint64_t i = 0; i < kTargets; ++i) call(*books, "postEntry", Json::array({draft}));
  }
  std::vector<RaceWriter> writers{start_race_writer(dir, book, "reverse", kTargets, 0),
                                  start_race_writer(dir, book, "reverse", kTargets, 1)};
  finish_writers(writers);

  auto books = open_book();
  ASSERT_TRUE(books) << books.error().message;
  EXPECT_EQ(count_of(*books,
                     "SELECT COUNT(*) FROM (SELECT reverses_id FROM entries WHERE "
                     "reverses_id IS NOT NULL GROUP BY reverses_id HAVING COUNT(*)>1)"),
            0);
  EXPECT_EQ(count_of(*books,
                     "SELECT COUNT(DISTINCT e.reverses_id) FROM entries e JOIN entries t ON "
                     "t.id=e.reverses_id WHERE t.memo='Target'"),
            static_cast<std::int64_t>(kTargets));
  EXPECT_EQ(call(*books, "verifyChain", Json::array())["ok"], true);
}

TEST_F(TwoWritersTest, MovementsOfOneItemFromTwoWritersLoseNoUpdate) {
  {
    auto books = open_book();
    ASSERT_TRUE(books) << books.error().message;
    call(*books, "saveStockItem", Json::array({Json{{"name", "Raced"}}}));
  }
  std::vector<RaceWriter> writers{start_race_writer(dir, book, "stock", kStockBuys, 0),
                                  start_race_writer(dir, book, "stock", kStockBuys, 1)};
  finish_writers(writers);

  auto books = open_book();
  ASSERT_TRUE(books) << books.error().message;
  const auto bought = static_cast<std::int64_t>(2 * kStockBuys);
  EXPECT_EQ(count_of(*books, "SELECT COUNT(*) FROM stock_moves"), bought);
  EXPECT_EQ(count_of(*books, "SELECT CAST(quantity AS INTEGER) FROM stock_items"), bought);
  // Each movement saw the one before it: the numbers run without a gap or a
  // repeat, and each balance is the quantity after exactly that many units.
  EXPECT_EQ(count_of(*books, "SELECT COUNT(DISTINCT seq) FROM stock_moves"), bought);
  EXPECT_EQ(count_of(*books, "SELECT MAX(seq)-MIN(seq)+1 FROM stock_moves"), bought);
  EXPECT_EQ(count_of(*books,
                     "SELECT COUNT(*) FROM (SELECT balance,ROW_NUMBER() OVER (ORDER BY seq) AS n "
                     "FROM stock_moves) WHERE balance<>n"),
            0);
  EXPECT_EQ(count_of(*books, "SELECT value FROM stock_move_counter"),
            count_of(*books, "SELECT MAX(seq) FROM stock_moves"));
  EXPECT_EQ(count_of(*books, "SELECT cost FROM stock_items"), 10);
}

TEST_F(TwoWritersTest, StockBoughtWhileTheItemMovesToAnotherStockAccountStaysOnItsAccount) {
  {
    auto books = open_book();
    ASSERT_TRUE(books) << books.error().message;
    for (const auto& [code, name] : {std::pair{"1391", "Shop stock"}, {"1392", "Store stock"}}) {
      call(*books, "createAccount",
           Json::array({Json{{"code", code}, {"name", name}, {"type", "asset"}}}));
    }
    call(*books, "saveStockItem",
         Json::array({Json{{"name", "Raced"}, {"stockAccountId", account_id(*books, "1391")}}}));
  }
  std::vector<RaceWriter> writers{start_race_writer(dir, book, "stock", kStockBuys, 0),
                                  start_race_writer(dir, book, "shelf", kStockBuys, 1)};
  finish_writers(writers);

  auto books = open_book();
  ASSERT_TRUE(books) << books.error().message;
  // The whole value sits on the item's account, and none is left on the other.
  const auto value = static_cast<std::int64_t>(10 * kStockBuys);
  EXPECT_EQ(count_of(*books,
                     "SELECT COALESCE(SUM(l.amount),0) FROM entry_lines l JOIN stock_items i ON "
                     "i.stock_account_id=l.account_id"),
            value);
  EXPECT_EQ(count_of(*books,
                     "SELECT COALESCE(SUM(l.amount),0) FROM entry_lines l JOIN accounts a ON "
                     "a.id=l.account_id JOIN stock_items i ON i.stock_account_id<>a.id WHERE "
                     "a.code IN ('1391','1392')"),
            0);
}

TEST_F(TwoWritersTest, AFileImportedByTwoWritersAtOnceIsKeptAsOneStatement) {
  std::vector<RaceWriter> writers{start_race_writer(dir, book, "import", kImports, 0),
                                  start_race_writer(dir, book, "import", kImports, 1)};
  start_together();
  finish_writers(writers);

  auto books = open_book();
  ASSERT_TRUE(books) << books.error().message;
  EXPECT_EQ(count_of(*books, "SELECT COUNT(*) FROM statements"),
            static_cast<std::int64_t>(kImports));
  EXPECT_EQ(count_of(*books,
                     "SELECT COUNT(*) FROM statement_lines l JOIN statements s ON "
                     "s.id=l.statement_id WHERE s.source_hash=substr(l.description,1,"
                     "instr(l.description,' ')-1)"),
            static_cast<std::int64_t>(2 * kImports));
}

TEST_F(TwoWritersTest, AnItemListImportedByTwoWritersAtOnceAddsEachItemAndItsStockOnce) {
  std::vector<RaceWriter> writers{start_race_writer(dir, book, "items", kItemLists, 0),
                                  start_race_writer(dir, book, "items", kItemLists, 1)};
  start_together();
  finish_writers(writers);

  auto books = open_book();
  ASSERT_TRUE(books) << books.error().message;
  const auto items = static_cast<std::int64_t>(2 * kItemLists);
  EXPECT_EQ(count_of(*books, "SELECT COUNT(*) FROM stock_items"), items);
  EXPECT_EQ(count_of(*books, "SELECT CAST(SUM(quantity) AS INTEGER) FROM stock_items"), 10 * items);
  EXPECT_EQ(count_of(*books,
                     "SELECT SUM(l.amount) FROM entry_lines l JOIN accounts a ON "
                     "a.id=l.account_id WHERE a.role='inventory'"),
            150 * items);
}

TEST_F(TwoWritersTest, TwoWritersCatchingDepreciationUpRecordEachMonthOnce) {
  {
    auto books = open_book();
    ASSERT_TRUE(books) << books.error().message;
    ASSERT_TRUE(db::sql_execute(books->connection,
                                "INSERT OR REPLACE INTO modules(id,enabled,changed_at) "
                                "VALUES('assets',1,'2024-01-01T00:00:00Z')"));
  }
  // Each writer's own run exits with the first refusal: a month the other one
  // recorded meanwhile must be skipped.
  std::vector<RaceWriter> writers{start_race_writer(dir, book, "catchup", kMonths, 0),
                                  start_race_writer(dir, book, "catchup", kMonths, 1)};
  finish_writers(writers);

  auto books = open_book();
  ASSERT_TRUE(books) << books.error().message;
  EXPECT_EQ(count_of(*books, "SELECT COUNT(DISTINCT period) FROM asset_runs"),
            static_cast<std::int64_t>(kMonths));
  EXPECT_EQ(count_of(*books, "SELECT COUNT(*) FROM asset_runs"),
            static_cast<std::int64_t>(kMonths));
}

TEST_F(TwoWritersTest, NoChangeOfCostAPolicyHoldsPassesBesideAnotherWriter) {
  {
    auto books = open_book();
    ASSERT_TRUE(books) << books.error().message;
    ASSERT_TRUE(db::sql_execute(books->connection,
                                "INSERT OR REPLACE INTO modules(id,enabled,changed_at) "
                                "VALUES('approvals',1,'2024-01-01T00:00:00Z')"));
    const Json item = call(*books, "saveStockItem", Json::array({Json{{"name", "Raced"}}}));
    call(*books, "recordStockMove",
         Json::array({Json{{"itemId", item["id"]},
                           {"date", "2024-06-01"},
                           {"kind", "purchase"},
                           {"quantity", 10},
                           {"unitCost", 100},
                           {"paidFromAccountId", account_id(*books, "1000")}}}));
    // Ten units: a change of cost by 100 (1,000 in value), from 100 to 200 or
    // back, waits for approval; one by 80 or 20 does not.
    call(*books, "saveApprovalPolicy",
         Json::array(
             {Json{{"docKind", "stock_adjustment"},
                   {"minAmount", 900},
                   {"steps", Json::array({Json{{"kind", "role"}, {"id", "Storekeeper"}}})}}}));
  }
  std::vector<RaceWriter> writers{start_race_writer(dir, book, "cost", kCostChanges, 0),
                                  start_race_writer(dir, book, "cost-up", kCostChanges, 1)};
  start_together();
  finish_writers(writers);

  auto books = open_book();
  ASSERT_TRUE(books) << books.error().message;
  EXPECT_GT(count_of(*books, "SELECT COUNT(*) FROM stock_moves WHERE unit_cost=200"), 0);
  EXPECT_EQ(count_of(*books,
                     "SELECT COUNT(*) FROM (SELECT unit_cost-LAG(unit_cost) OVER (ORDER BY seq) "
                     "AS change FROM stock_moves) WHERE abs(change)>=100"),
            0);
}

// Two runners (two windows of the book) keep KRA's code of the same items at a
// locked till: the till lets through only an item's first code, so each item
// takes one and the other writer's is refused.
TEST_F(TwoWritersTest, AnItemsFirstKraCodeIsKeptOnceBesideAnotherWriter) {
  {
    auto books = open_book();
    ASSERT_TRUE(books) << books.error().message;
    ASSERT_TRUE(db::sql_execute(books->connection,
                                "INSERT OR REPLACE INTO modules(id,enabled,changed_at) "
                                "VALUES('etims',1,'2024-01-01T00:00:00Z')"));
    Json items = Json::array();
    for (std::uint64_t i = 0; i < kRunnerRecords; ++i) {
      items.push_back(Json{{"key", "k"},
                           {"name", "Raced " + std::to_string(i)},
                           {"itemClassCode", "5010"},
                           {"packagingUnit", "BG"},
                           {"quantityUnit", "KG"},
                           {"taxType", "B"}});
    }
    call(*books, "etimsSaveItems", Json::array({items}));
    lock_the_till(*books);
  }
  race_runners("code-a", "code-b", "SELECT COUNT(*) FROM etims_items WHERE item_code IS NULL");
}

// Two runners record KRA's answer to the same movements at a locked till: only a
// movement still waiting is the runner's, so one answer stands per movement and
// a movement sent is never put back as refused, nor the other way round.
TEST_F(TwoWritersTest, AMovementKraAnsweredTakesOneAnswerBesideAnotherWriter) {
  {
    auto books = open_book();
    ASSERT_TRUE(books) << books.error().message;
    const Json item = call(*books, "saveStockItem", Json::array({Json{{"name", "Raced"}}}));
    const Json move{{"itemId", item["id"]}, {"date", "2024-06-10"},
                    {"kind", "purchase"},   {"quantity", 1},
                    {"unitCost", 10},       {"paidFromAccountId", account_id(*books, "1000")}};
    for (std::uint64_t i = 0; i < kRunnerRecords; ++i) {
      call(*books, "recordStockMove", Json::array({move}));
    }
    ASSERT_TRUE(db::sql_execute(books->connection, "UPDATE stock_moves SET etims_state='pending'"));
    lock_the_till(*books);
  }
  race_runners("kra-sent", "kra-failed",
               "SELECT COUNT(*) FROM stock_moves WHERE etims_state='pending'");
}

}  // namespace
}  // namespace tavoro::crash
