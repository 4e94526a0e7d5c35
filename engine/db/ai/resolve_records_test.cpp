/*
 * Checks the name and handle resolvers against a real test book, with the list read replaced by
 * small SQL readers written here. A query goes through resolve_records or ai_resolve, which call
 * back into those readers, and the ranked reply is flattened by candidates_text into one line that
 * a test compares whole. One fixture works over contacts and records the reads and module checks
 * it receives; the other works over ledger entries and can report a read as cut short. Both keep
 * this state as members for the length of a test, so a flag set or a read made early on affects
 * the checks after it.
 */
#include "db/ai/resolve_records.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "db/ai/read_catalogue.hpp"
#include "db/ai/testing/shared_names.hpp"
#include "db/base/store.hpp"
#include "db/entry/testing/dispatch_fixture.hpp"
#include "db/sales/testing/sales_fixture.hpp"

namespace tavoro::db {
namespace {

using test_support::DispatchTest;

// The list read as the resolver sees it, over contacts only: a text search by
// name, one row by id, or every row; `truncated` when the test says so.
struct ContactListRead {
  // One call as the resolver made it. An empty optional means that hint was not sent, which is how
  // a test tells a text read from a key read and both from a read of the whole list.
  struct Seen {
    std::optional<std::string> text;
    std::optional<std::string> from;
    std::optional<std::string> record_id;
  };
  // Grows with each read and is not cleared within a test, so a count taken from it covers the
  // reads made since the test began.
  std::vector<Seen> seen;
  bool truncated = false;

  // The returned function holds a pointer to this object, so the object must outlive it and stay
  // in place; as a fixture member it does.
  AiListRead read() {
    return [this](BooksContext& books, const FindQuery& query,
                  const std::optional<std::string>& record_id) -> core::Result<core::Json> {
      // Recorded before the SQL runs, so a read that then fails is still counted.
      seen.push_back({query.filter.text, query.filter.from, record_id});
      // The name doubles as the handle. That is why a contact found by its full name is expected
      // as "Exact key" below, and not as "Exact name".
      std::string sql = "SELECT id,name AS handle,name,origin FROM contacts WHERE ";
      std::vector<SqlValue> params;
      // A record id wins over a text when both are given, so a key read returns at most the one
      // row whatever the filter still holds.
      if (record_id) {
        sql += "id=?";
        params.emplace_back(*record_id);
      } else if (query.filter.text) {
        // The name matches on any part, while a phone or tax number has to equal the whole text.
        sql += "(name LIKE ? OR phone=? OR tax_id=?)";
        params.emplace_back("%" + *query.filter.text + "%");
        params.emplace_back(*query.filter.text);
        params.emplace_back(*query.filter.text);
      } else {
        // Keeps the WHERE clause valid when there is nothing to filter by.
        sql += "1=1";
      }
      // The order by id gives contacts of equal score a fixed starting order, so the expected
      // texts can list c-2 before c-3.
      const std::vector<RowMap> rows =
          TAVORO_TRY(query_all_rows(books.connection, sql + " ORDER BY id", params));
      core::Json out = {{"rows", core::Json::array()}, {"scope", {{"truncated", truncated}}}};
      for (const RowMap& row : rows) {
        core::Json json = core::Json::object();
        for (const auto& [column, value] : row) {
          // A column that is NULL or not text is left out of the row instead of being written as
          // null.
          if (const auto* text = std::get_if<std::string>(&value)) json[column] = *text;
        }
        out["rows"].push_back(std::move(json));
      }
      return out;
    };
  }
};

class ResolveRecords : public DispatchTest {
 protected:
  // The base set-up runs first because the inserts need its open book. The names are chosen to
  // collide: c-2 and c-3 tie on "Acme", c-1 merely starts with it, and c-4 shares nothing with
  // them but has a phone number to be found by.
  void SetUp() override {
    DispatchTest::SetUp();
    exec(
        "INSERT INTO contacts(id,kind,name,phone) VALUES"
        "('c-1','supplier','Acme Ltd',NULL),('c-2','customer','Acme',NULL),"
        "('c-3','customer','Acme',NULL),('c-4','supplier','Beta Traders','0712345678')");
  }

  // Builds fresh callbacks on each call, but they write to the fixture's own members, so reads and
  // module checks add up over several resolves. The module check agrees to whatever it is asked,
  // which leaves the grant as the check that can refuse.
  AiResolveCalls calls() {
    return AiResolveCalls{
        .list_read = list.read(),
        .require_module = [this](BooksContext&, std::string_view module) -> core::Status {
          modules_asked.emplace_back(module);
          return {};
        },
    };
  }

  core::Json resolve(std::string_view query_text, std::string_view method = "resolveContacts") {
    const auto query = parse_read_query<ResolveKindQuery>(core::parse_json(query_text));
    EXPECT_TRUE(query) << query_text;
    const auto reply = resolve_records(books(), calls(), method, *query);
    // The message after << is evaluated only when the expectation fails, so error() is not touched
    // on a good reply.
    EXPECT_TRUE(reply) << query_text << ": " << reply.error().message;
    return reply ? *reply : core::Json();
  }

  // Keeps three outcomes apart: "unparsed" when the query itself is not accepted, "answered" when
  // the resolver replied, and otherwise the code and message of the refusal. Unlike resolve(), it
  // does not fail the test by itself.
  std::string refused(std::string_view query_text, std::string_view method = "resolveContacts") {
    const auto query = parse_read_query<ResolveKindQuery>(core::parse_json(query_text));
    if (!query) return "unparsed";
    const auto reply = resolve_records(books(), calls(), method, *query);
    return reply ? "answered" : reply.error().code + ": " + reply.error().message;
  }

  ContactListRead list;
  std::vector<std::string> modules_asked;
};

// Joins the candidates in reply order, so a comparison checks the ranking as well as the scores.
// No candidates give an empty string.
std::string candidates_text(const core::Json& reply) {
  std::string text;
  for (const core::Json& c : reply["candidates"]) {
    if (!text.empty()) text += "; ";
    // std::to_string writes six decimals and the cut keeps six characters without rounding:
    // 0.65625 becomes "0.656250" and then "0.6562".
    text += c["label"].get<std::string>() + " " + c["why"].get<std::string>() + " " +
            std::to_string(c["score"].get<double>()).substr(0, 6);
  }
  return text;
}

TEST_F(ResolveRecords, RanksTheContactsOfTheBookBySearchText) {
  // The ranking of names as they are stored: names shared. While they are
  // hidden a name is ranked as the assistant is shown it (its own test).
  exec(test_support::kShareNamesSql);
  struct Case {
    std::string_view query;
    std::string_view candidates;
    bool must_ask;
    double margin;
  };
  // The margin is the lead of the best score over the next. For "Acme" two contacts score 1.0, so
  // it is 0.0 and the user must be asked; with limit 1 the second is no longer shown, yet the
  // margin stays 0.0, so the tie is measured before the cut. A lone match leads by its whole
  // score, but "Acm Ltd" at 0.65625 still has to be asked about, where a lone exact match does
  // not.
  const Case cases[] = {
      // Extra spaces find nothing by text, so the whole list is scored.
      {R"({"text":"  Acme   Ltd "})", "Acme Ltd [c-1] Exact name 1.0000", false, 1.0},
      {R"({"text":"Acme"})",
       "Acme [c-2] Exact key 1.0000; Acme [c-3] Exact key 1.0000; Acme Ltd [c-1] Name prefix "
       "0.9000",
       true, 0.0},
      {R"({"text":"0712345678"})", "Beta Traders [c-4] Exact key 1.0000", false, 1.0},
      {R"({"text":"Acm Ltd"})", "Acme Ltd [c-1] Similar name 0.6562", true, 0.65625},
      {R"({"text":"Zebra"})", "", true, 0.0},
      {R"({"text":"Acme","limit":1})", "Acme [c-2] Exact key 1.0000", true, 0.0},
  };
  for (const Case& c : cases) {
    const core::Json reply = resolve(c.query);
    EXPECT_EQ(candidates_text(reply), c.candidates) << c.query;
    EXPECT_EQ(reply["must_ask"], c.must_ask) << c.query;
    EXPECT_NEAR(reply["margin"].get<double>(), c.margin, 1e-9) << c.query;
    EXPECT_TRUE(reply["result_id"].get<std::string>().starts_with("r-")) << c.query;
  }
  // Copied by value, because the reply it is taken from is a temporary that ends with this
  // statement.
  const core::Json first = resolve(R"({"text":"Beta Traders"})")["candidates"][0];
  // Comparing the dumped text pins the order of the fields as well as their values.
  EXPECT_EQ(first.dump(),
            R"({"id":"c-4","handle":"Beta Traders","label":"Beta Traders [c-4]","kind":"contact",)"
            R"("score":1.0,"why":"Exact key","exact":true,"foreign":false,"origin":"manual"})");
}

TEST_F(ResolveRecords, ReadsTheTextThenTheKeyAndKeepsOnlyAnEndDateForTheKey) {
  // No contact's name, phone or tax number holds "c-2", so the text read comes back empty and the
  // key read follows. The spaces around the text are expected to be gone from both reads.
  resolve(R"({"text":" c-2 ","filter":{"from":"2025-01-01","to":"2025-03-31"}})");
  // Fatal on purpose: the lines below index the second read, which would be out of range if there
  // were fewer.
  ASSERT_EQ(list.seen.size(), 2U);  // the key found a row: no fallback read
  EXPECT_EQ(list.seen[0].text, "c-2");
  EXPECT_EQ(list.seen[0].from, "2025-01-01");
  EXPECT_EQ(list.seen[1].record_id, "c-2");
  // The start date goes with the text read but not with the key read, so it cannot rule out the
  // record the key names.
  EXPECT_EQ(list.seen[1].from, std::nullopt);
}

TEST_F(ResolveRecords, RefusesBeforeReadingAnything) {
  struct Case {
    std::string_view query;
    std::string_view method;
    std::string_view refusal;
  };
  // The limits 0 and 11 sit just outside the accepted range of one to ten, and a text of spaces
  // alone counts as empty.
  const Case cases[] = {
      {R"({"text":"Acme"})", "resolveSomething", "OUT_OF_COVERAGE: Choose a registered resolver."},
      {R"({"text":"   "})", "resolveContacts",
       "INVALID_INPUT: Enter a value within the allowed length."},
      {R"({"text":"Acme","limit":0})", "resolveContacts",
       "INVALID_INPUT: Choose a resolver limit from one to ten."},
      {R"({"text":"Acme","limit":11})", "resolveContacts",
       "INVALID_INPUT: Choose a resolver limit from one to ten."},
      {R"({"text":"Acme","filter":{"text":"Acme"}})", "resolveContacts",
       "INVALID_INPUT: Pass search text and limit at the top level. Use filter only for date, "
       "amount and record hints."},
  };
  for (const Case& c : cases) EXPECT_EQ(refused(c.query, c.method), c.refusal) << c.query;
  // 121 characters, one more than the limit allows.
  const std::string too_long(kResolveTextLimit + 1, 'a');
  EXPECT_EQ(refused(R"({"text":")" + too_long + R"("})"),
            "INVALID_INPUT: Enter a value within the allowed length.");

  // Done last, since the actor stays in place for the rest of the test and would turn the earlier
  // cases into permission refusals. The query is one that an allowed person gets answered.
  books().session_actor = test_support::member_actor({"sales.view"});
  EXPECT_EQ(refused(R"({"text":"Acme"})"),
            "NO_PERMISSION: Your role cannot perform this action. Tell the user what permission "
            "is needed.");
  // Covers every refusal above at once, as the recorded reads add up over the test.
  EXPECT_TRUE(list.seen.empty());
}

TEST_F(ResolveRecords, AModuleResolverAsksForItsModule) {
  resolve(R"({"text":"INV-1"})", "resolveInvoices");
  // Comparing the whole list shows the module is asked for once per resolve, not once for each
  // read.
  EXPECT_EQ(modules_asked, (std::vector<std::string>{"sales"}));
}

TEST_F(ResolveRecords, EveryCatalogueResolverNamesItsRecords) {
  for (const auto& resolver : ai_resolvers()) {
    const AiReadRow& row = resolver_read(resolver);
    // Any other reply passes, even a different refusal, since the point is only that the
    // catalogue's method names are all known to the resolver.
    EXPECT_NE(refused(R"({"text":"Zebra"})", row.method),
              "OUT_OF_COVERAGE: Choose a registered resolver.")
        << row.method;
  }
}

TEST_F(ResolveRecords, AWholeListTooLongToScoreIsRefused) {
  list.truncated = true;
  // The two messages tell which read was cut. "Zebra" matches no row, so the resolver falls back
  // to the whole list and that is too long; "Acme" does match by text, and it is that set of
  // matches which is too long.
  EXPECT_EQ(refused(R"({"text":"Zebra"})"),
            "TOO_LARGE: Use a longer name, exact handle, date or amount to narrow resolution.");
  EXPECT_EQ(refused(R"({"text":"Acme"})"),
            "TOO_LARGE: Use a more specific name, exact handle, date or amount.");
}

TEST_F(ResolveRecords, AiResolveMergesKindsOnceEachAndRanksThemTogether) {
  // By the stored names: hidden, a name is no key (a right guess at it answers
  // as a wrong one).
  exec(std::string(test_support::kShareNamesSql));
  // Dereferences the parsed query unchecked, so the texts passed to it must be well formed. The
  // refusals below therefore come from ai_resolve and not from parsing.
  const auto query = [](std::string_view text) {
    return *parse_read_query<ResolveQuery>(core::parse_json(text));
  };
  // Were the kind resolved twice, c-2 could fill both places of the limit; counted once, the two
  // places go to c-2 and c-3, and "Acme Ltd" at 0.9 falls off.
  const auto twice = ai_resolve(books(), calls(),
                                query(R"({"kinds":["contact","contact"],)"
                                      R"("text":"Acme","limit":2})"));
  ASSERT_TRUE(twice) << twice.error().message;
  EXPECT_EQ(candidates_text(*twice), "Acme [c-2] Exact key 1.0000; Acme [c-3] Exact key 1.0000");
  // Has to stand before the later calls, which add reads of their own.
  EXPECT_EQ(list.seen.size(), 2U);  // one resolver: text and key reads

  const auto by_method = ai_resolve_method(
      books(), calls(),
      test_support::json_args(R"([{"kinds":["contact"],"text":"Beta Traders"}])"));
  ASSERT_TRUE(by_method) << by_method.error().message;
  EXPECT_EQ(candidates_text(*by_method), "Beta Traders [c-4] Exact key 1.0000");
  // The single argument is itself an array, taken by position: the text, then the limit.
  const auto one_kind = resolve_records_method(books(), calls(), "resolveContacts",
                                               test_support::json_args(R"([["Beta Traders", 1]])"));
  ASSERT_TRUE(one_kind) << one_kind.error().message;
  EXPECT_EQ((*one_kind)["candidates"].size(), 1U);
  // A key the query does not have is refused, not ignored.
  const auto unknown_key = resolve_records_method(
      books(), calls(), "resolveContacts", test_support::json_args(R"([{"text":"A","kind":"x"}])"));
  ASSERT_FALSE(unknown_key);
  EXPECT_EQ(unknown_key.error().message, core::kCheckFields);

  // None and five are the counts just outside one to four. In the last case one unknown kind
  // refuses the whole query, although "contact" beside it is valid.
  const struct {
    std::string_view query;
    std::string_view refusal;
  } refusals[] = {
      {R"({"kinds":[],"text":"Acme"})",
       "INVALID_INPUT: Resolve between one and four registered kinds."},
      {R"({"kinds":["contact","account","bill","item","asset"],"text":"Acme"})",
       "INVALID_INPUT: Resolve between one and four registered kinds."},
      {R"({"kinds":["contact"],"text":"Acme","limit":11})",
       "INVALID_INPUT: Choose a resolver limit from one to ten."},
      {R"({"kinds":["contact","planet"],"text":"Acme"})",
       "OUT_OF_COVERAGE: Choose a registered resolver kind."},
  };
  for (const auto& c : refusals) {
    const auto reply = ai_resolve(books(), calls(), query(c.query));
    EXPECT_EQ(reply ? "answered" : reply.error().code + ": " + reply.error().message, c.refusal)
        << c.query;
  }
}

// Entries as their list would give them: one by its id, those whose memo
// holds the text, or every one, each cut short (`truncated`) when the test
// makes the book too large for that read.
class ResolveEntries : public test_support::SalesTest {
 protected:
  core::Json entries_list(BooksContext& books, const std::optional<std::string>& record_id,
                          const std::optional<std::string>& text) {
    // The number is cast to text because the rows are read with std::get<std::string> below, which
    // throws on an integer. No name or memo is selected, so the resolver has to get an entry's
    // name from elsewhere.
    std::string sql = "SELECT id,CAST(seq AS TEXT) AS handle FROM entries WHERE ";
    std::vector<SqlValue> params;
    // Stays false for a read by id, so neither flag can make the one-row read look cut.
    bool cut = false;
    if (record_id) {
      sql += "id=?";
      params.emplace_back(*record_id);
    } else if (text) {
      sql += "memo LIKE ?";
      params.emplace_back("%" + *text + "%");
      cut = text_search_cut;
    } else {
      sql += "1=1";
      cut = whole_list_cut;
    }
    core::Json out = {{"rows", core::Json::array()}, {"scope", {{"truncated", cut}}}};
    const auto rows = query_all_rows(books.connection, sql + " ORDER BY id", params);
    EXPECT_TRUE(rows);
    for (const RowMap& row : *rows) {
      out["rows"].push_back({{"id", std::get<std::string>(row.at("id"))},
                             {"handle", std::get<std::string>(row.at("handle"))}});
    }
    return out;
  }

  // Sets the text directly, without JSON parsing, so its spaces reach the resolver untouched. An
  // empty string means an answer with no candidates, while a refusal comes back as its code and
  // message.
  std::string found(std::string_view text) {
    const AiResolveCalls calls{
        .list_read = [this](
                         BooksContext& books, const FindQuery& query,
                         const std::optional<std::string>& record_id) -> core::Result<core::Json> {
          return entries_list(books, record_id, query.filter.text);
        },
        .require_module = [](BooksContext&, std::string_view) -> core::Status { return {}; },
    };
    ResolveKindQuery query;
    query.text = std::string(text);
    const auto reply = resolve_records(books(), calls, "resolveEntries", query);
    if (!reply) return reply.error().code + ": " + reply.error().message;
    return candidates_text(*reply);
  }

  // The book gives entries their ids when they are posted, so expected labels look them up by
  // number. A failed lookup gives an empty id, which makes the comparison fail instead of
  // throwing.
  std::string entry_id(int seq) {
    const auto id = query_scalar(db(), "SELECT id FROM entries WHERE seq=?", {seq});
    return id && std::holds_alternative<std::string>(*id) ? std::get<std::string>(*id) : "";
  }

  // Each flag acts on the reads made after it is set, so one test can try the same text before and
  // after.
  bool text_search_cut = false;
  bool whole_list_cut = false;

  // Posts two lines that sum to zero, the amount on the given account and its opposite on account
  // 1000. The tests rely on posting order, as the first entry is number 1, the next 2. A failed
  // ASSERT leaves only this helper, not the test that called it.
  void post(std::string_view memo, std::string_view code) {
    const auto account =
        query_scalar(db(), "SELECT id FROM accounts WHERE code=?", {std::string(code)});
    const auto cash = query_scalar(db(), "SELECT id FROM accounts WHERE code='1000'");
    ASSERT_TRUE(account && cash);
    const core::Json draft = {
        {"date", "2024-02-10"},
        {"memo", memo},
        {"source", "manual"},
        {"lines",
         {{{"accountId", std::get<std::string>(*account)}, {"amount", 4'500'000}},
          {{"accountId", std::get<std::string>(*cash)}, {"amount", -4'500'000}}}}};
    ok("postEntry", {draft});
  }
};

TEST_F(ResolveEntries, APayrollPostingIsNamedPayrollNeverByItsMemo) {
  // Must come before the first post, which looks the account up by its code 6000.
  exec(
      "INSERT INTO accounts(id,code,name,type,role) VALUES('a-sal','6000','Salaries','expense',"
      "'salaries')");
  post("Salary Wanjiku February", "6000");
  post("Fuel Nakuru", "6900");
  // The list read does return entry 1 here, since its memo holds the text. The empty answer shows
  // that the memo is not used to name it, so a search cannot confirm whose salary it was.
  EXPECT_EQ(found("Salary Wanjiku February"), "");
  EXPECT_EQ(found("Salary"), "");
  // Entry rows carry no name of their own, so each is labelled by its number.
  const std::string payroll = found("Payroll");
  // The id between the brackets is not known beforehand, so only the two ends of the label are
  // compared.
  EXPECT_TRUE(payroll.starts_with("1 [") && payroll.ends_with("] Exact name 1.0000")) << payroll;
  const std::string fuel = found("Fuel Nakuru");
  EXPECT_TRUE(fuel.starts_with("2 [") && fuel.ends_with("] Exact name 1.0000")) << fuel;
}

// An entry's number is its handle, which its memo need not hold: found by it
// in a book too large to score whole, and alone where the memos that hold the
// text are too many to rank.
TEST_F(ResolveEntries, AnEntryIsFoundByItsNumberWhateverItsMemoSays) {
  post("Fuel Nakuru", "6900");
  post("Entry 1", "6900");
  post("Rent March", "6900");
  // From here a read of the whole list reports itself cut, so a text that matches nothing is
  // refused instead of scored.
  whole_list_cut = true;
  const auto exactly = [this](int seq) {
    return std::to_string(seq) + " [" + entry_id(seq) + "] Exact key 1.0000";
  };
  EXPECT_EQ(found("3"), exactly(3)) << "no memo holds it";
  EXPECT_EQ(found(" 2 "), exactly(2));
  EXPECT_EQ(found("03"),
            "TOO_LARGE: Use a longer name, exact handle, date or amount to narrow "
            "resolution.")
      << "a number as the entry is numbered";
  EXPECT_EQ(found("7"),
            "TOO_LARGE: Use a longer name, exact handle, date or amount to narrow "
            "resolution.");
  // Entry 1 matches by its number at 1.0. Entry 2 follows at 0.8 because its memo, "Entry 1",
  // contains the digit.
  EXPECT_EQ(found("1"), exactly(1) + "; " + "2 [" + entry_id(2) +
                            "] Name contains the search "
                            "text 0.8000")
      << "the memo that holds it ranks after the entry it numbers";
  // The same search now loses entry 2: matches from a cut list are dropped rather than ranked,
  // while the exact number still answers. "Entry" is no number, so nothing is left to answer it
  // with.
  text_search_cut = true;
  EXPECT_EQ(found("1"), exactly(1)) << "too many memos hold it to rank";
  EXPECT_EQ(found("Entry"), "TOO_LARGE: Use a more specific name, exact handle, date or amount.");
}

// Where the memos that hold the text are too many to rank, the one that is
// exactly the text is still an answer; a text no memo is stays refused.
TEST_F(ResolveEntries, AnEntryNamedExactlyIsFoundAmongTooManyThatHoldTheText) {
  // All three memos contain "Entry 1", and the one equal to it is posted second, so neither coming
  // first nor merely containing the text can pass for the exact match.
  post("Entry 10", "6900");
  post("Entry 1", "6900");
  post("Entry 100", "6900");
  text_search_cut = true;
  const std::string named = "2 [" + entry_id(2) + "] Exact name 1.0000";
  for (const std::string_view text : {"Entry 1", " Entry 1 "}) {
    EXPECT_EQ(found(text), named) << text;
  }
  // Each of the three memos holds this text but none equals it, so the refusal stands.
  EXPECT_EQ(found("ntry 1"), "TOO_LARGE: Use a more specific name, exact handle, date or amount.");
  EXPECT_EQ(found("Entry"), "TOO_LARGE: Use a more specific name, exact handle, date or amount.");
}

}  // namespace
}  // namespace tavoro::db
