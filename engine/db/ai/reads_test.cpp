/*
 * Checks the assistant's list read against a small book whose rows and clock are fixed, so every
 * expected id can be worked out by hand. The queries go in as JSON through `dispatch` by method
 * name, so argument parsing, permission checks and row shaping are tested together with the SQL.
 * One test skips that path and runs each list's projection straight against its table. The
 * `AiFind` fixture writes the shared contacts and invoices before each test, and its helpers turn
 * a reply into row ids or a refusal into text. Statement lines use the bank fixture instead,
 * because their suggestions depend on accounts and rules.
 */
#include "db/ai/reads.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "core/actor.hpp"
#include "db/ai/aliases.hpp"
#include "db/ai/collection_projection.hpp"
#include "db/ai/testing/shared_names.hpp"
#include "db/bank/testing/bank_fixture.hpp"
#include "db/base/store.hpp"
#include "db/base/testing/books_fixture.hpp"
#include "db/entry/entry.hpp"

namespace tavoro::db {
namespace {

using test_support::BooksTest;

// Every list's projection and filter columns name real columns of its table:
// a projection that drifts from the schema fails here rather than for the
// assistant.
TEST_F(BooksTest, EveryListProjectionReadsItsTable) {
  // Only the success of each query counts, not its rows: an unknown column makes the statement
  // fail even when the table is empty.
  for (const CollectionProjection& list : collection_projections()) {
    // An always-true first term lets each column be added with AND, and keeps the clause valid for
    // a list that names none of them.
    std::string where = "1=1";
    for (std::string_view column :
         {list.date, list.status, list.contact, list.amount, list.requester, list.item}) {
      // An empty name means the list has no such column, as with accounts, which have no date.
      if (!column.empty()) where += " AND " + std::string(column) + " IS NOT NULL";
    }
    // The joined expression names the three dimension columns in one term; its value does not
    // matter, only that the columns exist.
    if (list.own_dimensions) where += " AND d.branch_id||d.department_id||d.project_id IS NULL";
    const std::string sql = "SELECT " + std::string(list.select) + " FROM " +
                            std::string(list.table) + " d WHERE " + where + " ORDER BY " +
                            std::string(list.name) + ",d.id LIMIT 1";
    const auto read = query_all_rows(db(), sql);
    // An EXPECT lets the loop go on, so one run reports every list that has drifted, with the SQL
    // that failed.
    EXPECT_TRUE(read) << list.entity << ": " << sql;
  }
}

// The book holds two customers and six invoices. Its ids and dates rise together, while the
// amounts do not, so a sort by amount gives a visibly different order from the default.
class AiFind : public BooksTest {
 protected:
  void SetUp() override {
    // The base fixture is set up first; the clock and the rows below are then put on top of it.
    BooksTest::SetUp();
    // Today is pinned to 15 April 2026. Lists that stop at today, and presets such as
    // `this_month`, would otherwise change with the day the tests run.
    host->now = "2026-04-15T09:00:00.000Z";
    // One customer's name holds a percent sign, so a search that treats user text as a pattern
    // gives itself away. The other has the phone number that the contact search looks for.
    ASSERT_TRUE(sql_execute_batch(
        db(),
        R"(INSERT INTO meta(key,value) VALUES('company','{"name":"Duka","packId":"ke",)"
        R"("packVersion":"1","currency":"KES","fiscalYearStart":"01-01",)"
        R"("createdAt":"2024-01-01T00:00:00.000Z","startDate":"2024-01-01","lockDate":null}');)"
        "INSERT INTO contacts(id,kind,name,phone) VALUES('c-1','customer','Achieng Stores','0700'),"
        "('c-2','customer','50% Off Ltd',NULL);"));
    // Totals in minor units; the last invoice is dated after the book's today.
    struct Invoice {
      std::string_view id, contact, date, status;
      int total;
    };
    // The totals sit on the edges of the amount filters: i-3 is exactly 100.00, i-4 is 99.99 and
    // i-2 is 120.00. Changing a total, date or status here changes the expected ids in several
    // tests.
    for (const Invoice& invoice : {Invoice{"i-1", "c-1", "2026-03-02", "draft", 5000},
                                   Invoice{"i-2", "c-1", "2026-04-01", "draft", 12000},
                                   Invoice{"i-3", "c-2", "2026-04-03", "void", 10000},
                                   Invoice{"i-4", "c-2", "2026-04-10", "draft", 9999},
                                   Invoice{"i-5", "c-1", "2026-04-12", "draft", 30000},
                                   Invoice{"i-6", "c-2", "2026-04-16", "draft", 1}}) {
      // An invoice stores its own copy of the customer name, so it has to be kept equal to the
      // name in `contacts` above.
      const std::string name = invoice.contact == "c-1" ? "Achieng Stores" : "50% Off Ltd";
      const auto inserted = sql_execute(
          db(),
          "INSERT INTO invoices(id,number,contact_id,customer_name,issue_date,due_date,status,"
          "lines_json,subtotal,tax,total) VALUES(?,?,?,?,?,?,?,'[]',?,0,?)",
          {std::string(invoice.id), "INV-" + std::string(invoice.id), std::string(invoice.contact),
           name, std::string(invoice.date), std::string(invoice.date), std::string(invoice.status),
           std::int64_t{invoice.total}, std::int64_t{invoice.total}});
      // A fatal failure in SetUp keeps the test body from running, so no test goes on with only
      // some of the invoices.
      ASSERT_TRUE(inserted) << invoice.id << ": " << inserted.error().message;
    }
  }

  // Going through `dispatch` rather than calling `books_find` directly brings in the permission
  // check and the calls that the entry supplies.
  core::Result<core::Json> find(std::string_view query) {
    const core::Json args[] = {core::parse_json(query)};
    return dispatch(*ctx, "aiFind", args);
  }
  // Gives the row ids in the order of the reply, so comparing them checks the sort as well as the
  // filter. A refused read is recorded as a failure and gives an empty list, so a case that
  // expects no rows cannot pass by being refused.
  std::vector<std::string> ids(std::string_view query) {
    const auto found = find(query);
    EXPECT_TRUE(found) << query << ": " << found.error().message;
    std::vector<std::string> out;
    if (found) {
      for (const core::Json& row : found->at("rows")) out.push_back(row.at("id"));
    }
    return out;
  }
  std::string refusal(std::string_view query) {
    const auto found = find(query);
    // A read that succeeds gives "(read)", which matches no expected refusal, so a missing refusal
    // shows up as a plain text difference.
    return found ? "(read)" : found.error().code + ": " + found.error().message;
  }
};

using Ids = std::vector<std::string>;

TEST_F(AiFind, ListsUpToTodayAndFilters) {
  // A search reads the names and a contact's numbers only while names are
  // shared; what it finds while they are hidden has its own test.
  ASSERT_TRUE(sql_execute(db(), test_support::kShareNamesSql));
  struct Case {
    std::string_view query;
    Ids expected;
  };
  // With no dates the list ends at today, 15 April, so i-6 of 16 April is left out; `this_month`
  // or an explicit `to` of 20 April brings it back. Amount bounds include their ends: 99.99 to 120
  // keeps 9999, 10000 and 12000. The text "5_" must find nothing, though as a pattern it would
  // match "50% Off Ltd".
  for (const Case& c : {
           Case{R"({"entity":"invoices"})", {"i-1", "i-2", "i-3", "i-4", "i-5"}},
           Case{R"({"entity":"invoices","period":{"preset":"this_month"}})",
                {"i-2", "i-3", "i-4", "i-5", "i-6"}},
           Case{R"({"entity":"invoices","filter":{"from":"2026-04-02","to":"2026-04-20"}})",
                {"i-3", "i-4", "i-5", "i-6"}},
           Case{R"({"entity":"invoices","filter":{"status":["void"]}})", {"i-3"}},
           Case{R"({"entity":"invoices","filter":{"contactIds":["c-2"]}})", {"i-3", "i-4"}},
           Case{R"({"entity":"invoices","filter":{"min":"100"}})", {"i-2", "i-3", "i-5"}},
           Case{R"({"entity":"invoices","filter":{"min":"99.99","max":"120"}})",
                {"i-2", "i-3", "i-4"}},
           Case{R"({"entity":"invoices","filter":{"text":"50%"}})", {"i-3", "i-4"}},
           Case{R"({"entity":"invoices","filter":{"text":"5_"}})", Ids{}},
           Case{R"({"entity":"invoices","filter":{"sort":{"by":"amount","descending":true}}})",
                {"i-5", "i-2", "i-3", "i-4", "i-1"}},
           Case{R"({"entity":"contacts","filter":{"text":"0700"}})", {"c-1"}},
       }) {
    EXPECT_EQ(ids(c.query), c.expected) << c.query;
  }
}

// An entry is searched by the name it is listed by: a payroll posting, made
// by a pay run or with a line on a pay account, by "Payroll", never its memo.
TEST_F(AiFind, AnEntryIsSearchedByTheNameItIsListedBy) {
  // Each payroll ground is tested alone: e-line has a manual source but a line on the salaries
  // account, while e-run has a payroll source and no line on a pay account. Both memos name
  // Wanjiku, which the search must not reveal. Each entry's lines add up to zero.
  ASSERT_TRUE(sql_execute_batch(
      db(),
      "INSERT INTO accounts(id,code,name,type,role) VALUES('a-cash','1000','Cash','asset','cash'),"
      "('a-sal','6000','Salaries','expense','salaries'),('a-fuel','6900','Fuel','expense',NULL);"
      "INSERT INTO entries(id,seq,date,memo,source,claim_id,created_at,prev_hash,hash) VALUES"
      "('e-fuel',1,'2026-03-01','Fuel Nakuru','manual','c','x','p','h1'),"
      "('e-line',2,'2026-03-02','Salary Wanjiku','manual','c','x','h1','h2'),"
      "('e-run',3,'2026-03-03','March run Wanjiku','payroll','c','x','h2','h3');"
      "INSERT INTO entry_lines(entry_id,line_no,account_id,amount) VALUES"
      "('e-fuel',1,'a-fuel',500),('e-fuel',2,'a-cash',-500),"
      "('e-line',1,'a-sal',900),('e-line',2,'a-cash',-900),"
      "('e-run',1,'a-fuel',700),('e-run',2,'a-cash',-700);"));
  const auto found = [&](std::string_view text) {
    // The text is put into the JSON as it stands, so a case may not hold a quote or a backslash.
    Ids out = ids(R"({"entity":"entries","filter":{"text":")" + std::string(text) + R"("}})");
    // Sorted because these cases are about which entries are found, not their order.
    std::ranges::sort(out);
    return out;
  };
  // "ayRO" shows that the search matches inside a word and ignores case. "a" finds all three
  // through "Nakuru" and "Payroll". "u%" finds none, since the percent sign is taken literally; as
  // a wildcard it would match "Fuel Nakuru".
  const struct {
    std::string_view text;
    Ids expected;
  } cases[] = {
      {"Wanjiku", {}},      {"Payroll", {"e-line", "e-run"}},     {"ayRO", {"e-line", "e-run"}},
      {"Fuel", {"e-fuel"}}, {"a", {"e-fuel", "e-line", "e-run"}}, {"u%", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(found(c.text), c.expected) << c.text;
}

TEST_F(AiFind, PagesOnWithTheCursorEachPageGives) {
  std::vector<core::Json> cursors;
  Ids seen;
  std::string cursor;
  // Five listed invoices at two a page give pages of 2, 2 and 1, so the third page must end the
  // list with a null cursor.
  for (int page = 0; page < 3; ++page) {
    const auto found =
        find(R"({"entity":"invoices","filter":{"limit":2)" +
             (cursor.empty() ? "" : R"(,"cursor":)" + core::Json(cursor).dump()) + "}}");
    ASSERT_TRUE(found) << found.error().message;
    for (const core::Json& row : found->at("rows")) seen.push_back(row.at("id"));
    cursors.push_back(found->at("next_cursor"));
    // The total counts the whole filtered list on every page, not what is left after the cursor.
    EXPECT_EQ(found->at("scope").at("total"), 5);
    if (cursors.back().is_string()) cursor = cursors.back();
  }
  EXPECT_EQ(seen, (Ids{"i-1", "i-2", "i-3", "i-4", "i-5"}));
  EXPECT_TRUE(cursors[0].is_string() && cursors[1].is_string() && cursors[2].is_null())
      << core::Json(cursors).dump();
  // A limit of 0 is raised to one row rather than giving an empty page.
  EXPECT_EQ(ids(R"({"entity":"invoices","filter":{"limit":0}})"), Ids{"i-1"});

  const auto found = find(R"({"entity":"invoices"})");
  ASSERT_TRUE(found);
  EXPECT_TRUE(found->at("result_id").get<std::string>().starts_with("r-"));
  EXPECT_EQ(found->at("entity"), "invoices");
  EXPECT_EQ(found->at("deterministic_first"), false);
  EXPECT_TRUE(found->at("totals").is_null());
  EXPECT_TRUE(found->at("next_cursor").is_null());
  EXPECT_EQ(found->at("scope").at("visibility"), "All permitted records");
  EXPECT_EQ(found->at("scope").at("definition"), "Invoices and their posting status.");
}

// In every sort, both ways, a first page of two rows is read, then the list is
// written, then the rest is read a row a page: a row added before the page's
// last row, one added after it, or that last row deleted. The pages give the
// first page and then every row that now follows it, each once: a row offset
// repeats a row for the one added before and skips one for the one deleted.
TEST_F(AiFind, AWriteBetweenPagesNeitherRepeatsNorLosesARow) {
  // Alike i-2 in date and amount: rows alike go by id.
  ASSERT_TRUE(sql_execute(db(),
                          "INSERT INTO invoices(id,number,contact_id,customer_name,issue_date,"
                          "due_date,status,lines_json,subtotal,tax,total) SELECT 'i-7','INV-i-7',"
                          "contact_id,customer_name,issue_date,due_date,status,lines_json,"
                          "subtotal,tax,total FROM invoices WHERE id='i-2'"));
  // An ASSERT inside a lambda leaves only the lambda: the test is marked as failed but its loop
  // goes on.
  const auto add = [this](std::string_view id, std::string_view date, std::int64_t total) {
    const auto added = sql_execute(
        db(),
        "INSERT INTO invoices(id,number,contact_id,customer_name,issue_date,due_date,status,"
        "lines_json,subtotal,tax,total) VALUES(?,?,'c-1','Achieng Stores',?,?,'draft','[]',?,0,?)",
        {std::string(id), "INV-" + std::string(id), std::string(date), std::string(date), total,
         total});
    ASSERT_TRUE(added) << added.error().message;
  };
  // First and last in every sort going up; the other way round going down.
  const auto add_lowest = [&] { add("i-0", "2026-01-01", 1); };
  // Dated 14 April, one day before today, so it is the latest invoice and still within the default
  // period.
  const auto add_highest = [&] { add("i-9", "2026-04-14", 99'999); };
  enum class Write : std::uint8_t { Before, After, DeleteLastGiven };
  for (const std::string_view by : {"id", "date", "amount", "name"}) {
    for (const bool descending : {false, true}) {
      for (const Write write : {Write::Before, Write::After, Write::DeleteLastGiven}) {
        SCOPED_TRACE(std::string(by) + (descending ? " descending, " : " ascending, ") +
                     std::to_string(static_cast<int>(write)));
        // Each combination writes inside its own savepoint, so the next one starts from the same
        // invoices again.
        ASSERT_TRUE(sql_execute_batch(db(), "SAVEPOINT between_pages"));
        const std::string sort = R"("sort":{"by":")" + std::string(by) + R"(","descending":)" +
                                 (descending ? "true" : "false") + "}";
        const auto first = find(R"({"entity":"invoices","filter":{"limit":2,)" + sort + "}}");
        ASSERT_TRUE(first) << first.error().message;
        Ids seen;
        for (const core::Json& row : first->at("rows")) seen.push_back(row.at("id"));
        ASSERT_EQ(seen.size(), 2U);
        // The row the cursor was made from is now gone, so the next page must start from the
        // position the cursor carries. By id going up, i-1 and i-2 were given and i-2 is deleted:
        // the next row is i-3, where an offset of 2 would jump to i-4.
        if (write == Write::DeleteLastGiven) {
          ASSERT_TRUE(sql_execute(db(), "DELETE FROM invoices WHERE id=?", {seen.back()}));
        } else if ((write == Write::Before) != descending) {
          add_lowest();
        } else {
          add_highest();
        }
        // The expected order is the first page as it was given, even if its last row has since
        // been deleted, followed by the unseen rows of a fresh read made after the write.
        Ids expected = seen;
        for (const std::string& id : ids(R"({"entity":"invoices","filter":{)" + sort + "}}")) {
          // A row added ahead of the cursor belongs to a page already given, so the later pages
          // must not show it.
          const bool before = write == Write::Before && (id == "i-0" || id == "i-9");
          if (!before && std::ranges::find(seen, id) == seen.end()) expected.push_back(id);
        }
        core::Json cursor = first->at("next_cursor");
        // The cap of 20 is well above the number of invoices and ends the loop if a cursor ever
        // leads back to itself.
        while (cursor.is_string() && seen.size() < 20) {
          // One row a page puts a page break between every two remaining rows, including between
          // i-2 and i-7, which only their ids tell apart.
          const auto page = find(R"({"entity":"invoices","filter":{"limit":1,)" + sort +
                                 R"(,"cursor":)" + cursor.dump() + "}}");
          ASSERT_TRUE(page) << page.error().message;
          ASSERT_EQ(page->at("rows").size(), 1U) << "a cursor is given only where a row follows";
          seen.push_back(page->at("rows")[0].at("id"));
          cursor = page->at("next_cursor");
        }
        EXPECT_EQ(seen, expected);
        // Rolling back to a savepoint undoes the writes but leaves it open; the release closes it
        // so that the next round can use the name again.
        ASSERT_TRUE(sql_execute_batch(db(), "ROLLBACK TO between_pages; RELEASE between_pages"));
      }
    }
  }
}

// However large a page is asked for, at most 200 rows go to the assistant, and
// the cursor says where the rest begin.
TEST_F(AiFind, APageHoldsAtMostTwoHundredRows) {
  // 250 accounts are more than one full page and fewer than two, so the second read must finish
  // the list.
  for (int i = 0; i < 250; ++i) {
    const auto inserted =
        sql_execute(db(), "INSERT INTO accounts(id,code,name,type) VALUES(?,?,'Spare','expense')",
                    {"x-" + std::to_string(1000 + i), std::to_string(9000 + i)});
    ASSERT_TRUE(inserted) << inserted.error().message;
  }
  const auto found = find(R"({"entity":"accounts","filter":{"limit":60000}})");
  ASSERT_TRUE(found) << found.error().message;
  EXPECT_EQ(found->at("rows").size(), 200u);
  EXPECT_EQ(found->at("scope").at("returned"), 200);
  EXPECT_EQ(found->at("scope").at("truncated"), true);
  const auto rest = find(R"({"entity":"accounts","filter":{"limit":60000,"cursor":)" +
                         found->at("next_cursor").dump() + "}}");
  ASSERT_TRUE(rest) << rest.error().message;
  // The two pages are compared with the reported total instead of 250, so the check also holds if
  // the book has other accounts.
  EXPECT_EQ(found->at("rows").size() + rest->at("rows").size(), found->at("scope").at("total"));
  EXPECT_TRUE(rest->at("next_cursor").is_null());
}

TEST_F(AiFind, RefusesWhatTheListCannotHonour) {
  struct Case {
    std::string_view query;
    std::string_view refusal;
  };
  // Code and message are both compared, so rewording a refusal means changing its case here. The
  // cursor cases cover free text, an empty string, bare numbers and a list written by hand; an
  // empty cursor is refused, not read as the first page.
  for (
      const Case& c : {
          Case{R"({"entity":"ledger"})",
               "OUT_OF_COVERAGE: Choose an entity in the registered catalogue."},
          Case{R"({"entity":"invoice"})",
               "OUT_OF_COVERAGE: Use books_get for this record or choose a registered list."},
          Case{R"({"entity":"accounts","period":{"preset":"this_month"}})",
               "OUT_OF_COVERAGE: This record list has no accounting date. Remove the period "
               "filter."},
          Case{R"({"entity":"invoices","filter":{"accountIds":["a-1"]}})",
               "OUT_OF_COVERAGE: This list does not support that filter."},
          Case{R"({"entity":"contacts","filter":{"mine":true}})",
               "OUT_OF_COVERAGE: This list has no requester field."},
          Case{R"({"entity":"invoices","filter":{"includePending":true}})",
               "OUT_OF_COVERAGE: Read statement_lines separately for pending transactions, or "
               "use a metric with includePending."},
          Case{R"({"entity":"invoices","fields":"all"})",
               "INVALID_INPUT: Choose concise or detailed fields."},
          Case{R"({"entity":"invoices","period":{"preset":"today"},"filter":{"to":"2026-04-01"}})",
               "INVALID_INPUT: Choose dates in period or filter, not both."},
          Case{R"({"entity":"invoices","filter":{"text":"   "}})",
               "INVALID_INPUT: Enter a value within the allowed length."},
          Case{R"({"entity":"invoices","filter":{"cursor":"abc"}})",
               "INVALID_INPUT: Use the returned cursor."},
          Case{R"({"entity":"invoices","filter":{"cursor":""}})",
               "INVALID_INPUT: Use the returned cursor."},
          Case{R"({"entity":"invoices","filter":{"cursor":"-1"}})",
               "INVALID_INPUT: Use the returned cursor."},
          Case{R"({"entity":"invoices","filter":{"cursor":"200"}})",
               "INVALID_INPUT: Use the returned cursor."},
          Case{
              R"({"entity":"invoices","filter":{"cursor":"[\"invoices\",\"id\",false,\"i-1\",\"i-1\"]"}})",
              "INVALID_INPUT: Use the returned cursor."},
          Case{R"({"entity":"invoices","filter":{"sort":{"by":"colour","descending":false}}})",
               "OUT_OF_COVERAGE: Sort by id, date, amount or name."},
          Case{R"({"entity":"accounts","filter":{"sort":{"by":"date","descending":false}}})",
               "OUT_OF_COVERAGE: This list has no date sort."},
          Case{R"({"entity":"invoices","filter":{"locationId":"l-1"}})",
               "OUT_OF_COVERAGE: Use stock_by_location for location balances."},
          Case{R"({"entity":"invoices","filter":{"min":"1,500"}})",
               "INVALID_INPUT: Use a decimal string within the allowed precision."},
      }) {
    EXPECT_EQ(refusal(c.query), c.refusal) << c.query;
  }
  // The same list refuses `this_month` above, so it is the dates that are refused, not the
  // presence of a period.
  EXPECT_TRUE(find(R"({"entity":"accounts","period":{"preset":"all_time"}})"))
      << "all time has no first date";
  // A genuine cursor is needed here: it is well formed but belongs to the id sort, and so gets a
  // different message from a malformed one.
  const auto by_id = find(R"({"entity":"invoices","filter":{"limit":1}})");
  ASSERT_TRUE(by_id && by_id->at("next_cursor").is_string());
  EXPECT_EQ(
      refusal(
          R"({"entity":"invoices","filter":{"sort":{"by":"amount","descending":false},"cursor":)" +
          by_id->at("next_cursor").dump() + "}}"),
      "INVALID_INPUT: Keep the list and sort the cursor was given for, or read again "
      "from the first page.");
}

// The grant is checked before the list is read: a member without sales.view
// reads no invoices, and one with it reads them.
TEST_F(AiFind, AMissingReadGrantRefusesTheRead) {
  core::Actor member = core::device_owner_actor();
  member.id = "m-2";
  member.role = "Clerk";
  // The member otherwise keeps the device owner's permissions, so the refusal comes down to this
  // one grant.
  std::erase(member.permissions, "sales.view");
  ctx->session_actor = member;
  EXPECT_EQ(refusal(R"({"entity":"invoices"})"),
            "NO_PERMISSION: Your role cannot perform this action. Tell the user what permission "
            "is needed.");
  // This cursor alone would give INVALID_INPUT, so the permission error shows which check comes
  // first.
  EXPECT_EQ(refusal(R"({"entity":"invoices","filter":{"cursor":"abc"}})"),
            "NO_PERMISSION: Your role cannot perform this action. Tell the user what permission "
            "is needed.")
      << "refused before the query is looked at";
  EXPECT_EQ(ids(R"({"entity":"contacts"})"), (Ids{"c-1", "c-2"}));

  member.via = core::ActorVia::assistant();
  ctx->session_actor = member;
  EXPECT_EQ(refusal(R"({"entity":"invoices"})"),
            "NO_PERMISSION: Your role cannot perform this action. Tell the user what permission "
            "is needed.")
      << "the assistant acting for the member reads with the member's grants";
  EXPECT_EQ(ids(R"({"entity":"contacts"})"), (Ids{"c-1", "c-2"}));
}

// Requests are an approver's to see: anyone else reads their own, even
// without `mine`; their stored document's members join the row.
TEST_F(AiFind, AMemberWhoCannotApproveSeesOwnRequests) {
  // Both module switches are turned on, so that the module check does not refuse the read before
  // the narrowing to own records is reached.
  ASSERT_TRUE(sql_execute_batch(
      db(),
      "INSERT INTO modules(id,enabled,changed_at,changed_by) VALUES('requests',1,'',NULL),"
      "('approvals',1,'',NULL);"
      "INSERT INTO requests(id,kind,requester_id,status,data_json,created_at) VALUES"
      "('r-1','expense','m-2','draft','{\"note\":\"Fuel\"}','2026-04-01T08:00:00.000Z'),"
      "('r-2','expense','m-3','draft','{\"note\":\"Rent\"}','2026-04-02T08:00:00.000Z')"));
  EXPECT_EQ(ids(R"({"entity":"requests"})"), (Ids{"r-1", "r-2"})) << "the device owner approves";
  core::Actor member = core::device_owner_actor();
  member.id = "m-2";
  member.role = "Clerk";
  std::erase(member.permissions, "approvals.approve");
  ctx->session_actor = member;
  const auto found = find(R"({"entity":"requests"})");
  ASSERT_TRUE(found) << found.error().message;
  ASSERT_EQ(found->at("rows").size(), 1U);
  // The note lives only in the stored document, so finding it on the row shows that the members
  // were merged; the raw `_data` must not go out with them.
  EXPECT_EQ(found->at("rows")[0].value("note", ""), "Fuel");
  EXPECT_FALSE(found->at("rows")[0].contains("_data"));
  EXPECT_EQ(found->at("scope").at("visibility"), "Own records only");
  EXPECT_EQ(ids(R"({"entity":"invoices","filter":{"limit":1}})"), Ids{"i-1"})
      << "other lists show every record";
}

TEST_F(AiFind, GetReadsOneRecordOfAKind) {
  const auto get = [&](std::string_view query) {
    const core::Json args[] = {core::parse_json(query)};
    return dispatch(*ctx, "aiGet", args);
  };
  const auto invoice = get(R"({"kind":"invoice","id":"i-2"})");
  ASSERT_TRUE(invoice) << invoice.error().message;
  EXPECT_EQ(invoice->at("id"), "i-2") << invoice->dump();
  // The invoice comes back as the record itself, while the contact below is wrapped in `record`
  // with a `related` list.
  EXPECT_EQ(invoice->at("number"), "INV-i-2") << "the get method's own record";

  const auto contact = get(R"({"kind":"contact","id":"c-1"})");
  ASSERT_TRUE(contact) << contact.error().message;
  // Names are not shared in this test, so the contact is given by an alias made from the person,
  // the kind and the record id.
  EXPECT_EQ(contact->at("record").at("handle"), generated_alias("device-owner", "contact", "c-1"))
      << "the person does not share names";
  EXPECT_EQ(contact->at("related"), core::Json::array());
  EXPECT_FALSE(contact->contains("rows"));

  // An id that does not exist is answered in terms of the person's view of the book.
  EXPECT_EQ(get(R"({"kind":"invoice","id":"i-404"})").error().message,
            "This record is not available in your view of the book.");
  EXPECT_EQ(get(R"({"kind":"company","id":"x"})").error().message,
            "Choose a kind in the registered catalogue.");
  EXPECT_EQ(get(R"({"kind":"invoice","id":" "})").error().message,
            "Enter a value within the allowed length.");
}

class AiFindStatementLines : public test_support::BankTest {};

// A new line with no rule category and no suggestion needs the model; a rule
// that matches it gives its category and it no longer does.
TEST_F(AiFindStatementLines, CarryTheirDeterministicSuggestions) {
  // Lines are added by account code, while the rows carry the account's id, hence the lookup
  // through `account` below.
  add_line({.id = "l-1", .account = "1020", .amount = -2'000, .description = "KPLC token"});
  add_line({.id = "l-2", .account = "1020", .amount = -500, .description = "Lunch"});
  const auto page = [&] {
    const auto found = run("aiFind", {core::parse_json(R"({"entity":"statement_lines"})")});
    EXPECT_TRUE(found) << found.error().message;
    return found ? found->at("rows") : core::Json::array();
  };
  core::Json rows = page();
  ASSERT_EQ(rows.size(), 2U);
  EXPECT_TRUE(rows[0].at("categoryId").is_null());
  EXPECT_EQ(rows[0].at("has_match"), false);
  EXPECT_EQ(rows[0].at("needs_model"), true);
  EXPECT_EQ(rows[0].at("accountId"), account("1020"));

  // The rule says "kplc" and the line "KPLC token", so the match ignores case. The rule is added
  // after the lines, and the next read must already show its category.
  ASSERT_TRUE(call("addRule", R"([{"priority":10,"match":{"descriptionIncludes":["kplc"]},)"
                              R"("accountId":")" +
                                  account("6200") + R"("}])"));
  rows = page();
  EXPECT_EQ(rows[0].at("categoryId"), account("6200"));
  EXPECT_EQ(rows[0].at("needs_model"), false);
  // "Lunch" does not match the rule, so that line still needs the model.
  EXPECT_EQ(rows[1].at("needs_model"), true);
  // An unknown account id gives an empty list, not a refusal.
  EXPECT_EQ(run("aiFind", {core::parse_json(R"({"entity":"statement_lines",)"
                                            R"("filter":{"accountIds":["nowhere"]}})")})
                ->at("rows")
                .size(),
            0U)
      << "the account filter reads the line's money account";
}

}  // namespace
}  // namespace tavoro::db
