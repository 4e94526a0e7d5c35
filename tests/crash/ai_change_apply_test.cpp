// Applying a change on a book file from processes of their own: one killed
// outright at points through its apply leaves the change wholly applied with
// its receipt or not applied at all; two applying one change at once apply it
// once and the other is refused.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "db/bank/testing/bank_fixture.hpp"
#include "db/entry/testing/dispatch_fixture.hpp"
#include "db/entry/testing/shared_file_fixture.hpp"
#include "pipe_text.hpp"

namespace tavoro::db {
namespace {

using core::Json;
using test_support::read_pipe_text;

// Enough till takings that an apply takes a while to run.
constexpr int kProcessOperations = 50;

class ChangeApplyProcessTest : public test_support::SharedFileTest {
 protected:
  // A book file of its own with one proposed change; the connection is closed
  // before any child is forked.
  Json proposed_change(const std::string& prefix) {
    auto books = open(prefix);
    EXPECT_TRUE(books) << books.error().message;
    if (!books) return Json();
    ok(*books, "setupCompany", test_support::json_args(test_support::kBankSetup));
    const auto ids = query_all_rows(books->connection,
                                    "SELECT id FROM accounts WHERE code IN ('1020','4000') "
                                    "ORDER BY code");
    EXPECT_TRUE(ids && ids->size() == 2);
    if (!ids || ids->size() != 2) return Json();
    Json operations = Json::array();
    for (int i = 0; i < kProcessOperations; ++i) {
      operations.push_back(Json{{"op", "transaction.create"},
                                {"date", "2024-02-10"},
                                {"accountId", std::get<std::string>(ids->at(0).at("id"))},
                                {"amount", std::to_string(100 + i) + ".00"},
                                {"direction", "in"},
                                {"categoryId", std::get<std::string>(ids->at(1).at("id"))},
                                {"details", "Till " + std::to_string(i)},
                                {"amount_basis", "inclusive"}});
    }
    return ok(*books, "aiChangeSave",
              {Json{{"callId", "call-1"}, {"title", "Takings"}, {"operations", operations}}});
  }

  // In a forked child: opens the book on a connection of its own, waits for
  // the go (the pipe's end closing), applies the change, and writes the
  // outcome's code ("applied" when none) to `report`. Never returns.
  [[noreturn]] void apply_in_child(const Json& change, const std::string& prefix, int go,
                                   int report) {
    auto books = open(prefix);
    char byte = 0;
    if (go >= 0) (void)::read(go, &byte, 1);
    std::string outcome = "open failed";
    if (books) {
      const std::vector<Json> args = {change["id"], change["previewHash"], Json("tap")};
      const auto reply = dispatch(*books, "aiChangeApply", args);
      if (!reply) {
        outcome = reply.error().code;
      } else {
        const Json& code = (*reply)["code"];
        outcome = code.is_string() ? code.get<std::string>() : "applied";
      }
    }
    if (report >= 0) (void)::write(report, outcome.data(), outcome.size());
    ::_exit(0);
  }

  // What the reopened book holds of the change: its status, whether it has a
  // receipt, how many entries its receipt lists and the book holds, and its
  // apply audit entries.
  struct Kept {
    std::string status;
    bool receipt = false;
    std::int64_t receipt_entries = 0;
    std::int64_t entries = 0;
    std::int64_t audits = 0;
  };

  Kept kept(const Json& change) {
    auto books = open("check-");
    EXPECT_TRUE(books) << books.error().message;
    Kept kept;
    if (!books) return kept;
    const std::string id = change["id"];
    const auto row = query_first_row(
        books->connection,
        "SELECT status,receipt IS NOT NULL AS receipt,"
        "COALESCE(json_array_length(receipt,'$.public_receipt.entryIds'),0) AS entries "
        "FROM ai_changesets WHERE id=?",
        {id});
    EXPECT_TRUE(row && *row);
    if (!row || !*row) return kept;
    kept.status = std::get<std::string>((*row)->at("status"));
    kept.receipt = std::get<std::int64_t>((*row)->at("receipt")) != 0;
    kept.receipt_entries = std::get<std::int64_t>((*row)->at("entries"));
    kept.entries = test_support::query_int(books->connection, "SELECT COUNT(*) FROM entries");
    kept.audits = test_support::query_int(
        books->connection, "SELECT COUNT(*) FROM audit_log WHERE action='ai.change.apply'");
    return kept;
  }
};

TEST_F(ChangeApplyProcessTest, AnApplyKilledAnywhereKeepsAllOfTheChangeOrNone) {
  // The first child runs to its end and times a whole apply; each later one is
  // killed that far into its own (in thousandths), closer together about the
  // commit.
  const int kill_points[] = {-1,  0,   100, 200, 300, 400,  500,  600,
                             700, 800, 900, 950, 980, 1000, 1020, 1050};
  std::chrono::microseconds whole{0};
  int applied = 0;
  int untouched = 0;
  // Every round starts from the same proposed change: the first round proposes
  // it and the rounds after it start from a copy of that book, as proposing it
  // again in each round was a third of the test's processor time.
  Json change;
  std::string proposed_book;
  const std::filesystem::path book_file = dir / "books.sqlite3";
  for (const int point : kill_points) {
    SCOPED_TRACE("killed at " + std::to_string(point) + "/1000");
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    if (change.is_null()) {
      change = proposed_change("p-");
      ASSERT_TRUE(change.is_object());
      std::ifstream file(book_file, std::ios::binary);
      proposed_book.assign(std::istreambuf_iterator<char>(file), {});
      ASSERT_FALSE(proposed_book.empty());
    } else {
      std::ofstream copy(book_file, std::ios::binary);
      copy << proposed_book;
      copy.close();
      ASSERT_TRUE(copy) << "cannot copy the proposed book";
    }
    const auto started = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) apply_in_child(change, "c-", -1, -1);
    if (point >= 0) {
      std::this_thread::sleep_for(whole * point / 1000);
      ::kill(child, SIGKILL);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    if (point < 0) {
      whole = std::chrono::duration_cast<std::chrono::microseconds>(
          std::chrono::steady_clock::now() - started);
    }

    const Kept book = kept(change);
    if (book.status == "applied") {
      ++applied;
      EXPECT_TRUE(book.receipt);
      EXPECT_EQ(book.receipt_entries, kProcessOperations);
      EXPECT_EQ(book.entries, kProcessOperations);
      EXPECT_EQ(book.audits, 1);
    } else {
      ++untouched;
      EXPECT_EQ(book.status, "proposed");
      EXPECT_FALSE(book.receipt);
      EXPECT_EQ(book.entries, 0);
      EXPECT_EQ(book.audits, 0);
    }
  }
  EXPECT_GE(applied, 1);
  EXPECT_GE(untouched, 1);
}

TEST_F(ChangeApplyProcessTest, TwoProcessesApplyingOneChangeApplyItOnce) {
  const Json change = proposed_change("p-");
  ASSERT_TRUE(change.is_object());
  int go[2];
  ASSERT_EQ(::pipe(go), 0);
  std::vector<pid_t> children;
  std::vector<int> reports;
  for (const std::string prefix : {"a-", "b-"}) {
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(go[1]);
      ::close(report[0]);
      apply_in_child(change, prefix, go[0], report[1]);
    }
    ::close(report[1]);
    children.push_back(child);
    reports.push_back(report[0]);
  }
  ::close(go[0]);
  ::close(go[1]);  // both start at once

  std::vector<std::string> outcomes;
  for (std::size_t i = 0; i < children.size(); ++i) {
    outcomes.push_back(read_pipe_text(reports[i]));
    ::close(reports[i]);
    int status = 0;
    ASSERT_EQ(::waitpid(children[i], &status, 0), children[i]);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  std::sort(outcomes.begin(), outcomes.end());
  EXPECT_EQ(outcomes, (std::vector<std::string>{"ALREADY_APPLIED", "applied"}));
  const Kept book = kept(change);
  EXPECT_EQ(book.status, "applied");
  EXPECT_EQ(book.receipt_entries, kProcessOperations);
  EXPECT_EQ(book.entries, kProcessOperations);
  EXPECT_EQ(book.audits, 1);
}

}  // namespace
}  // namespace tavoro::db
