// A small book for the report tests: a chart with the money, receivable and
// payable roles, two branches and a department, entries posted through the
// entry writer with lines written as short calls.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "db/books/journal/entry_writer.hpp"
#include "db/books/journal/reversal.hpp"
#include "db/books/testing/journal_fixture.hpp"

namespace tavoro::db::test_support {

// Sets up a small set of books for report tests and wraps engine calls in short helpers. A test
// describes entries as Line values, book or book_lines turns them into a JSON draft and posts it,
// and reply or refusal then runs a report method and returns its answer or its error. The helpers
// share the context that the base fixture prepares, so SetUp must run before them.
struct Line {
  std::string_view account;
  core::Amount amount = 0;
  // Empty means absent for this and the two views below: line_json leaves the member out.
  std::string_view branch = {};
  std::string_view contact = {};
  std::string_view memo = {};
};

// Helpers that return a value use EXPECT and hand back an empty value on failure, since the ASSERT
// macros work only in void functions.
class ReportsTest : public JournalTest {
 public:
  void SetUp() override {
    JournalTest::SetUp();  // cash 1000, sales 4000, rent 6000, old 1500 (archived)
    // The base setup already made this account, so it only gains a role; it must therefore run
    // first.
    exec("UPDATE accounts SET role='cash' WHERE id='cash'");
    add_role_account("bank", "1100", "asset", "bank");
    add_role_account("ar", "1200", "asset", "receivables");
    add_role_account("ap", "2000", "liability", "payables");
    add_account("capital", "3000", "equity");
    // With two branches, a split by branch has three columns: east, west and unassigned.
    add_dimension("east", "branch");
    add_dimension("west", "branch");
    add_dimension("ops", "department");
  }

  void add_role_account(std::string_view id, std::string_view code, std::string_view type,
                        std::string_view role) {
    add_account(id, code, type);
    exec("UPDATE accounts SET role='" + std::string(role) + "' WHERE id='" + std::string(id) + "'");
  }

  static std::string line_json(const Line& line) {
    core::Json json{{"accountId", line.account}, {"amount", line.amount}};
    if (!line.memo.empty()) json["memo"] = line.memo;
    if (!line.contact.empty()) json["contactId"] = line.contact;
    if (!line.branch.empty()) json["dims"] = core::Json{{"branch", line.branch}};
    return json.dump();
  }

  // Posts through the entry writer, so any source may be used; answers the id.
  std::string book(std::string_view date, std::initializer_list<Line> lines,
                   std::string_view source = "manual", std::string_view source_ref = {}) {
    return book_lines(date, std::vector<Line>(lines), source, source_ref);
  }

  // Takes a vector, so a test can build its lines in a loop. Date, source and reference are pasted
  // into the JSON as they stand, while the lines are escaped by dump.
  std::string book_lines(std::string_view date, const std::vector<Line>& lines,
                         std::string_view source = "manual", std::string_view source_ref = {}) {
    std::string text = R"({"date":")" + std::string(date) + R"(","memo":"Entry memo","source":")" +
                       std::string(source) + "\"";
    if (!source_ref.empty()) text += R"(,"sourceRef":")" + std::string(source_ref) + "\"";
    text += R"(,"lines":[)";
    // Empty before the first line and a comma after it, so two lines give [a,b].
    const char* separator = "";
    for (const Line& line : lines) {
      text += separator + line_json(line);
      separator = ",";
    }
    const auto posted = post_entry(*ctx, draft_of(text + "]}"));
    EXPECT_TRUE(posted) << posted.error().message << " " << text;
    return posted ? posted->meta.id : std::string();
  }

  // After a failure the test goes on with a null JSON value, so later comparisons may fail as
  // well.
  core::Json ok(const core::Result<core::Json>& reply) {
    EXPECT_TRUE(reply) << reply.error().code << " " << reply.error().message;
    return reply ? *reply : core::Json();
  }

  core::Json reply(std::string_view method, std::string_view args) {
    return ok(call(method, args));
  }

  // An unexpected success is recorded as a failure and gives a default error, so reading its
  // message stays valid.
  core::EngineError refusal(std::string_view method, std::string_view args) {
    const auto reply = call(method, args);
    EXPECT_FALSE(reply) << method << " " << args;
    return reply ? core::EngineError{} : reply.error();
  }

  // A failed ASSERT leaves only this helper; the calling test carries on.
  void reverse(std::string_view entry, std::string_view date) {
    const auto reversed = reverse_entry(*ctx, entry, std::string(date));
    ASSERT_TRUE(reversed) << reversed.error().message;
  }
};

}  // namespace tavoro::db::test_support
