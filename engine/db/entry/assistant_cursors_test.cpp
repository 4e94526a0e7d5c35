// What the assistant is handed to read on is part of what it reads: every
// cursor of every list and sort it can page, for every built-in role, holds
// no name the rows beside it hide, and a cursor is read only by the read it
// was given for.
#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base64.hpp"
#include "core/registry.hpp"
#include "db/ai/collection_projection.hpp"
#include "db/ai/read_catalogue.hpp"
#include "db/ai/testing/planner_fixture.hpp"
#include "db/base/modules.hpp"

namespace tavoro::db {
namespace {

using core::Json;

// With 200 rows to a page, 205 customers leave at least 5 for a second page, so a contacts read
// has to hand out a cursor.
constexpr int kPagerCustomers = 205;  // more than a page of the reply pager
constexpr std::string_view kPagerEmployees[] = {"Faraji Kiprono", "Zawadi Mutheu"};

// Pads to three digits: 7 gives "Pager Customer 007". Equal lengths keep one name from being found
// inside another, as "2" would be inside "20". The number must have at most three digits, or the
// unsigned subtraction wraps.
std::string contact_name(int i) {
  std::string number = std::to_string(i);
  return "Pager Customer " + std::string(3 - number.size(), '0') + number;
}

// Seeds a book whose contacts, invoices and employees each have more than one row and carry known
// names, and lets a test read it as a tool call.
class AssistantCursorsTest : public test_support::PlannerTest {
 public:
  void SetUp() override {
    PlannerTest::SetUp();
    // Every module is switched on, so a list is not refused just because its module is off.
    for (const ModuleDef& module : module_table()) set_module(module.id, true);
    for (int i = 0; i < kPagerCustomers; ++i) {
      exec("INSERT INTO contacts(id,kind,name) VALUES('c-" + std::to_string(i) + "','customer','" +
           contact_name(i) + "')");
    }
    // Dates, totals (1000, 1001, 1002) and customer names all differ, so each sort has a definite
    // next row. The day is written as "0" plus one digit, which holds for up to nine rows.
    for (int i = 0; i < 3; ++i) {
      exec(
          "INSERT INTO invoices(id,number,contact_id,customer_name,issue_date,due_date,status,"
          "lines_json,subtotal,tax,total) VALUES('inv-" +
          std::to_string(i) + "','INV-" + std::to_string(i) + "','c-" + std::to_string(i) + "','" +
          contact_name(i) + "','2024-02-0" + std::to_string(i + 1) +
          "','2024-03-02','draft','[]',1000,0," + std::to_string(1000 + i) + ")");
    }
    int n = 0;
    // The name lies inside the employee's JSON and has no column of its own. Two rows are enough
    // for a limit of 1 to leave a next page.
    for (const std::string_view name : kPagerEmployees) {
      exec("INSERT INTO employees(id,data_json,created_at,updated_at) VALUES('emp-" +
           std::to_string(n++) + "',json_object('name','" + std::string(name) +
           "','active',1),'2026-01-01T00:00:00Z','2026-01-01T00:00:00Z')");
    }
  }

  // The assistant's read of `method` as a tool call, with a cursor or none.
  core::Result<Json> tool_call(std::string_view method, const Json& args,
                               const std::optional<Json>& cursor = std::nullopt) {
    // The cursor travels in the third argument of aiExecute; a first read sends null there.
    const Json page = cursor ? Json{{"cursor", *cursor}} : Json(nullptr);
    return call("aiExecute", Json::array({method, args, page}).dump());
  }
};

// A name the book holds, in the cursor's text or in the bytes it spells.
std::optional<std::string> name_in(const std::string& cursor) {
  std::vector<std::string> texts{cursor};
  // The bytes after the pager's mark.
  const std::string sealed = cursor.substr(cursor.find('.') + 1);
  // Without a dot, find gives npos and adding 1 wraps to 0, so the whole cursor is decoded. Text
  // that does not decode adds nothing, and the cursor as written is still searched.
  if (const auto bytes = core::base64_decode_text(sealed)) texts.push_back(*bytes);
  for (const std::string& text : texts) {
    for (int i = 0; i < kPagerCustomers; ++i) {
      if (text.find(contact_name(i)) != std::string::npos) return contact_name(i);
    }
    for (const std::string_view name : kPagerEmployees) {
      if (text.find(name) != std::string::npos) return std::string(name);
    }
  }
  return std::nullopt;
}

// Walks roles, lists, sorts and directions and looks for a seeded name in each cursor that comes
// back. Many of these reads may be refused or fit one page, so the test also records which lists
// gave a cursor by name and checks that record at the end.
TEST_F(AssistantCursorsTest, NoCursorHoldsANameTheRowsHide) {
  std::vector<std::string> by_name;  // the lists by name that gave a cursor
  for (const core::BuiltinRole& role : core::builtin_roles()) {
    // The request is made by the assistant with exactly this role's grants, so what is hidden
    // follows the role.
    ctx->session_actor =
        test_support::actor_via(core::ActorVia::assistant(),
                                std::vector<std::string>(role.grants.begin(), role.grants.end()));
    // Tells whether the read gave a cursor at all. A refusal, a reply that is no object and a last
    // page all give false without failing the test.
    const auto check = [&](const std::string& read, const core::Result<Json>& reply) {
      if (!reply || !reply->is_object()) return false;
      const auto next = reply->find("next_cursor");
      if (next == reply->end() || !next->is_string()) return false;
      const std::string cursor = *next;
      const std::optional<std::string> name = name_in(cursor);
      // The name is read in the message only when the expectation fails, which is just when it
      // holds a value.
      EXPECT_FALSE(name) << role.name << ", " << read << ": the cursor holds " << *name;
      return true;
    };
    for (const CollectionProjection& list : collection_projections()) {
      for (const std::string_view sort : {"id", "date", "amount", "name"}) {
        for (const bool descending : {false, true}) {
          // A limit of 1 makes a list of two rows already give a cursor.
          const Json query{
              {"entity", list.entity},
              {"filter", {{"limit", 1}, {"sort", {{"by", sort}, {"descending", descending}}}}}};
          const std::string read =
              "aiFind " + std::string(list.entity) + " by " + std::string(sort);
          // The check stands first in the condition, so it runs for all four sorts; only the
          // recording is limited to names.
          if (check(read, tool_call("aiFind", Json::array({query}))) && sort == "name") {
            by_name.push_back(std::string(role.name) + " " + std::string(list.entity));
          }
        }
      }
    }
    for (const AiEntityRow& row : ai_entities()) {
      // Some reads take no argument and others a filter object, so both forms are tried, and a
      // refused form is passed over by the check.
      for (const Json& args : {Json::array(), Json::array({Json::object()})}) {
        check(std::string(row.read.method) + " " + args.dump(), tool_call(row.read.method, args));
      }
    }
  }
  ctx->session_actor.reset();
  // Without these the loops could pass having seen no cursor. They show that the sort most likely
  // to carry a name did page, for a role with wide grants and for a narrower one.
  for (const std::string_view seen :
       {"Owner contacts", "Owner invoices", "Owner employees", "Viewer contacts"}) {
    EXPECT_NE(std::ranges::find(by_name, seen), by_name.end()) << seen << " paged by name";
  }
}

TEST_F(AssistantCursorsTest, ACursorIsReadOnlyByTheReadItWasGivenFor) {
  const auto contacts = tool_call("listContacts", Json::array({Json::object()}));
  ASSERT_TRUE(contacts) << contacts.error().message;
  const Json given = (*contacts)["next_cursor"];
  ASSERT_TRUE(given.is_string());
  // The control: the same cursor works with the method and arguments it came from, so the refusals
  // below are due to what was changed.
  ASSERT_TRUE(tool_call("listContacts", Json::array({Json::object()}), given));
  const Json query{{"entity", "contacts"}, {"filter", {{"limit", 1}}}};
  const auto found = tool_call("aiFind", Json::array({query}));
  ASSERT_TRUE(found) << found.error().message;
  // Changes one thing at a time: another method, the same method with other arguments, and a plain
  // position written as text that no read handed out.
  const struct {
    std::string_view name;
    std::string_view method;
    Json args;
    Json cursor;
  } kCases[] = {
      {"listContacts' cursor on listAccounts", "listAccounts", Json::array(), given},
      {"on listQuotes", "listQuotes", Json::array(), given},
      {"on listContacts of other arguments", "listContacts",
       Json::array({Json{{"kind", "supplier"}}}), given},
      {"a made-up position", "listContacts", Json::array({Json::object()}),
       R"(["",1900,null,null])"},
  };
  for (const auto& c : kCases) {
    const auto reply = tool_call(c.method, c.args, c.cursor);
    ASSERT_FALSE(reply) << c.name;
    // All four get the same words, so the reply does not tell which part failed to match.
    EXPECT_EQ(reply.error().code + ": " + reply.error().message,
              "INVALID_INPUT: Use the returned cursor.")
        << c.name;
  }
}

// The three pagers each read only their own cursors, and tell a cursor of
// another where it goes: a list read's, aiMetric's and aiExecute's.
TEST_F(AssistantCursorsTest, ACursorHandedToAnotherPagerIsToldWhereItGoes) {
  // A balance by account and day, four accounts over 60 days before today:
  // 240 groups, two pages.
  for (int day = 0; day < 60; ++day) {
    // SQLite does the calendar: "+31 days" gives 2024-02-01 and the last, "+59 days", gives
    // 2024-02-29.
    const auto date =
        query_scalar(db(), "SELECT date('2024-01-01',?)", {"+" + std::to_string(day) + " days"});
    ASSERT_TRUE(date && std::holds_alternative<std::string>(*date));
    // Three debits of 1,000 against one credit of 3,000 sum to zero, so the entry balances.
    const Json draft = {{"date", std::get<std::string>(*date)},
                        {"memo", "Takings"},
                        {"source", "manual"},
                        {"lines",
                         {{{"accountId", account("1000")}, {"amount", 1'000}},
                          {{"accountId", account("1010")}, {"amount", 1'000}},
                          {{"accountId", account("1020")}, {"amount", 1'000}},
                          {{"accountId", account("4000")}, {"amount", -3'000}}}}};
    ok("postEntry", {draft});
  }
  const Json metric{{"metric", "ledger"}, {"measure", "balance"}, {"groupBy", {"account", "day"}}};
  const Json find{{"entity", "contacts"}, {"filter", {{"limit", 1}}}};
  // A way to read with or without a cursor, and the words with which this pager's cursor is
  // refused elsewhere.
  struct Pager {
    std::string_view name;
    std::function<core::Result<Json>(const std::optional<Json>&)> read;
    std::string goes;
  };
  // Takes the query by value, so the shared one stays without a cursor. The metric query has no
  // filter; indexing creates it here.
  const auto in_filter = [](Json query, const std::optional<Json>& cursor) {
    if (cursor) query["filter"]["cursor"] = *cursor;
    return Json::array({std::move(query)});
  };
  const Pager pagers[] = {
      {"a list read",
       [&](const std::optional<Json>& cursor) {
         return tool_call("aiFind", in_filter(find, cursor));
       },
       "This cursor pages the list read that gave it: pass it as filter.cursor of that read, "
       "with its other arguments as they were."},
      {"aiMetric",
       [&](const std::optional<Json>& cursor) {
         return tool_call("aiMetric", in_filter(metric, cursor));
       },
       "This cursor pages the aiMetric read that gave it: pass it as filter.cursor of that "
       "aiMetric read, with its other arguments as they were."},
      {"aiExecute",
       [&](const std::optional<Json>& cursor) {
         return tool_call("listContacts", Json::array({Json::object()}), cursor);
       },
       R"(This cursor pages the aiExecute call that gave it: pass it as {"cursor": ...}, the )"
       "third argument of that aiExecute call, with its method and arguments as they were."},
  };
  // Tries all nine pairs: three hand a cursor back to its own pager and must page, six hand it to
  // another and must be refused.
  for (const Pager& giver : pagers) {
    const auto first = giver.read(std::nullopt);
    ASSERT_TRUE(first) << giver.name << ": " << first.error().message;
    // A reply with no cursor gives null here, so the next line stops the test with the start of
    // the reply in its message.
    const Json cursor = first->value("next_cursor", Json());
    ASSERT_TRUE(cursor.is_string()) << giver.name << ": " << first->dump().substr(0, 300);
    for (const Pager& taker : pagers) {
      const auto page = taker.read(cursor);
      const std::string label = std::string(giver.name) + "'s cursor on " + std::string(taker.name);
      if (&taker == &giver) {
        EXPECT_TRUE(page) << label << ": " << page.error().message;
        continue;
      }
      ASSERT_FALSE(page) << label;
      // The expected words are the giver's, not the taker's: the refusal must say where the cursor
      // came from, whichever pager was handed it.
      EXPECT_EQ(page.error().code + ": " + page.error().message, "INVALID_INPUT: " + giver.goes)
          << label;
    }
  }
}

}  // namespace
}  // namespace tavoro::db
