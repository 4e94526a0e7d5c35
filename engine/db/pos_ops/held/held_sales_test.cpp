/*
 * Tests holding, listing and dropping carts, the checkout that uses one up, and the filters of the
 * sales list. The calls go through the engine's methods on a till fixture that can also ring up
 * sales. Tests set the host's clock by hand, because both lists are ordered by time. Staff, PINs
 * and branch limits are switched on only in the tests that need them, after the rows they rely on
 * have been made.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "db/pos_ops/testing/till_sale_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;

class HeldSalesTest : public test_support::TillSaleTest {
 public:
  // A valid hold at "Front"; the given members replace its keys or add new ones. It has no id, so
  // each call makes another held sale unless a test passes one.
  static Json hold_input(Json members = Json::object()) {
    Json input = {{"till", "Front"},
                  {"label", "Mama Njeri"},
                  {"cart", {{"lines", Json::array({{{"name", "Tea"}}})}}},
                  {"total", 1'000}};
    for (auto& [key, value] : members.items()) input[key] = value;
    return input;
  }

  // The labels listed for the argument, newest first, joined by ", ".
  std::string listed(std::vector<Json> args = {}) {
    // Keeps the order of the answer, so comparing this text checks the sorting as well as the
    // content.
    std::string text;
    for (const Json& held : ok("posHeld", std::move(args))) {
      if (!text.empty()) text += ", ";
      text += held["label"].get<std::string>();
    }
    return text;
  }
};

TEST_F(HeldSalesTest, HoldingChecksTheLabelTotalAndCart) {
  // The cart's compact text is its padding plus the 10 bytes of {"pad":""}.
  const auto cart_of = [](std::size_t bytes) {
    // bytes must be at least 10, or the unsigned subtraction wraps round to a huge length. For
    // 65,536 the padding is 65,526 characters.
    return Json{{"pad", std::string(bytes - 10, 'x')}};
  };
  struct Case {
    std::string_view name;
    Json members;
    std::string outcome;
  };
  // The cases come in pairs around each limit: 80 and 81 bytes of label, a total of 0 and -1,
  // 65,536 and 65,537 bytes of cart.
  const std::vector<Case> cases = {
      {"a label of 80 bytes", {{"label", std::string(80, 'L')}}, "answered"},
      {"a label of 81 bytes",
       {{"label", std::string(81, 'L')}},
       "INVALID_INPUT: This text is too long. Shorten it and try again."},
      {"a blank label", {{"label", "   "}}, "INVALID_INPUT: Name the held sale"},
      {"a total of zero", {{"total", 0}}, "answered"},
      {"a total below zero", {{"total", -1}}, "INVALID_INPUT: Enter a total of zero or more"},
      {"a cart that is an array",
       {{"cart", Json::array()}},
       "INVALID_INPUT: This cart is too large to hold. Ring it up instead"},
      {"a cart of 65,536 bytes", {{"cart", cart_of(65'536)}}, "answered"},
      {"a cart of 65,537 bytes",
       {{"cart", cart_of(65'537)}},
       "INVALID_INPUT: This cart is too large to hold. Ring it up instead"},
      {"a blank till", {{"till", "  "}}, "INVALID_INPUT: Name the till in 1 to 80 characters"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(refusal("posHold", {hold_input(c.members)}), c.outcome);
  }
  // One row for each case that was answered: the 80-byte label, the zero total and the largest
  // cart. The refused ones left nothing.
  EXPECT_EQ(count("SELECT COUNT(*) FROM pos_held"), 3);
}

TEST_F(HeldSalesTest, ARepeatedHoldReplacesTheCartAndKeepsItsPlace) {
  const Json first = ok("posHold", {hold_input({{"id", "h-1"}, {"label", "  First  "}})});
  EXPECT_EQ(first["label"], "First");
  EXPECT_EQ(first["heldBy"], "Owner");
  // An hour is set by hand so that the next two holds are clearly newer than h-1.
  host->now = "2024-03-01T10:00:00.000Z";
  ok("posHold", {hold_input({{"label", "Second"}})});
  // The same input again, to show that equal content is not taken for a repeat; only an id is.
  ok("posHold", {hold_input({{"label", "Second"}})});
  host->now = "2024-03-01T11:00:00.000Z";
  // h-1 is now the last one written but still the oldest by created_at, so it has to stay at the
  // end of the list.
  const Json again = ok("posHold", {hold_input({{"id", "h-1"},
                                                {"till", "Back"},
                                                {"label", "Replaced"},
                                                {"cart", {{"note", "new"}}},
                                                {"total", 5}})});
  EXPECT_EQ(again["createdAt"], first["createdAt"]);
  EXPECT_EQ(again["cart"], (Json{{"note", "new"}}));
  EXPECT_EQ(again["till"], "Back");
  EXPECT_EQ(listed(), "Second, Second, Replaced") << "two holds without an id are two sales";
  EXPECT_EQ(listed({"Back"}), "Replaced");
  // An explicit null lists all tills, just like leaving the argument out.
  EXPECT_EQ(listed({nullptr}), "Second, Second, Replaced");
  // Blank text is not read as "all tills"; it has to be a valid till name.
  EXPECT_EQ(refusal("posHeld", {"   "}), "INVALID_INPUT: Name the till in 1 to 80 characters");
}

TEST_F(HeldSalesTest, AHeldSaleRungUpIsGoneAndDroppingIsAudited) {
  ok("posHold", {hold_input({{"id", "h-1"}})});
  const Json lines = Json::array({line("Tea", 1, 1'000)});
  // Checkout is given the held id and removes the row itself, with no call to posDropHeld.
  ASSERT_EQ(refusal("posCheckout",
                    {sale_input("s-1", lines, Json::array({cash(1'000)}), {{"heldId", "h-1"}})}),
            "answered");
  EXPECT_EQ(listed(), "");
  // A new sale id, so what is refused here is the used-up held sale and not a repeated sale.
  EXPECT_EQ(refusal("posCheckout",
                    {sale_input("s-2", lines, Json::array({cash(1'000)}), {{"heldId", "h-1"}})}),
            "INVALID_INPUT: That held sale was already rung up or removed");

  ok("posHold", {hold_input({{"id", "h-2"}})});
  EXPECT_EQ(ok("posDropHeld", {"h-2"}), Json(nullptr));
  EXPECT_EQ(ok("posDropHeld", {"never-held"}), Json(nullptr));
  EXPECT_EQ(listed(), "");
  // The two are h-2 and the unknown id. h-1, which checkout removed, writes no such audit row.
  EXPECT_EQ(audit_count("pos.held_removed"), 2) << "dropping an unknown id is audited too";
}

TEST_F(HeldSalesTest, ALockedTillHoldsAndDropsNothing) {
  // Held before any staff exist, because afterwards the till stays locked until someone enters a
  // PIN.
  ok("posHold", {hold_input({{"id", "h-1"}})});
  add_staff();
  EXPECT_EQ(refusal("posHold", {hold_input()}), "TILL_LOCKED: Enter your PIN to use the till.");
  // The drop has to name a sale that exists: only then does the method ask who is at the till.
  EXPECT_EQ(refusal("posDropHeld", {"h-1"}), "TILL_LOCKED: Enter your PIN to use the till.");
  ASSERT_EQ(switch_in("c1", test_support::kCashierPin), "answered");
  // Once someone is switched in, the hold carries that person's name and no longer the owner's.
  EXPECT_EQ(ok("posHold", {hold_input()})["heldBy"], "Otieno");
}

TEST_F(HeldSalesTest, ABranchRestrictedMemberSeesAndHoldsOnlyAtTheirBranches) {
  set_module("dimensions", true);
  const Json branch =
      ok("saveDimension", {Json{{"kind", "branch"}, {"code", "NRB"}, {"name", "Nairobi"}}});
  const std::string nairobi = branch["id"];
  const std::string branch_session = open_session("Branch till", 0);
  ASSERT_FALSE(branch_session.empty());
  // The branch is set on the session row directly, and a hold at this till then takes it from
  // there. "Front" keeps a session without a branch.
  ASSERT_TRUE(
      sql_execute(db(), "UPDATE pos_sessions SET branch_id=? WHERE till='Branch till'", {nairobi}));
  ASSERT_TRUE(sell("at-front").is_object());
  ASSERT_TRUE(sell("at-nairobi", 1, 1'000, {{"sessionId", branch_session}}).is_object());
  // Both holds and both sales are made while the actor is still unrestricted; the limited member
  // could not have made the ones at "Front".
  ok("posHold", {hold_input({{"label", "No branch"}})});
  ok("posHold", {hold_input({{"till", "Branch till"}, {"label", "At Nairobi"}})});
  // From here on the calls come from a member who may sell and view, but only in Nairobi.
  ctx->session_actor =
      test_support::member_actor({"sales.edit", "sales.view"}, std::vector<std::string>{nairobi});
  EXPECT_EQ(listed(), "At Nairobi");
  const Json sales = ok("posSales", {});
  ASSERT_EQ(sales.size(), 1U) << "a session without a branch is not theirs";
  EXPECT_EQ(sales[0]["id"], "at-nairobi");
  // Having no branch is not the same as being open to all: "Front" has none, so a limited member
  // is refused there.
  EXPECT_EQ(refusal("posHold", {hold_input()}),
            "BRANCH_FORBIDDEN: This is outside the branches you work in.");
  EXPECT_EQ(refusal("posHold", {hold_input({{"till", "Branch till"}})}), "answered");
}

// Three sales on different days, the last one at another till, so that each filter picks out a
// different set.
TEST_F(HeldSalesTest, TheSalesListFiltersBySessionDateAndSearch) {
  const Json first = sell("s-1");
  host->now = "2024-03-05T09:00:00.000Z";
  const Json second = sell("s-2", 1, 1'000, {{"date", "2024-03-05"}});
  host->now = "2024-03-09T09:00:00.000Z";
  const std::string other = open_session("Back", 0);
  Json third_input =
      sale_input("s-3", Json::array({line("Tea", 1, 500)}), Json::array({cash(500)}));
  third_input["sessionId"] = other;
  third_input["date"] = "2024-03-09";
  ASSERT_EQ(refusal("posCheckout", {third_input}), "answered");

  // Gives the ids in the order listed, or the error as text, so good and bad queries fit one
  // table. A null query calls the method without an argument.
  const auto ids = [&](Json query) {
    const auto reply = query.is_null() ? run("posSales", {}) : run("posSales", {query});
    if (!reply) return reply.error().code + ": " + reply.error().message;
    std::string text;
    for (const Json& row : *reply) text += (text.empty() ? "" : " ") + row["id"].get<std::string>();
    return text;
  };
  const std::string number = second["number"];
  struct Case {
    std::string_view name;
    Json query;
    std::string outcome;
  };
  // A range that runs backwards is an empty list and not an error, while a limit outside 1 to 500
  // or an unknown key is refused.
  const std::vector<Case> cases = {
      {"everything", nullptr, "s-3 s-2 s-1"},
      {"one session", {{"sessionId", session}}, "s-2 s-1"},
      {"from and to", {{"from", "2024-03-02"}, {"to", "2024-03-08"}}, "s-2"},
      {"from after to", {{"from", "2024-03-09"}, {"to", "2024-03-01"}}, ""},
      {"the sale id", {{"search", "s-1"}}, "s-1"},
      {"a lower-case fragment of the number", nullptr, "s-2"},
      {"a blank search", {{"search", "   "}}, "s-3 s-2 s-1"},
      {"one row", {{"limit", 1}}, "s-3"},
      {"500 rows", {{"limit", 500}}, "s-3 s-2 s-1"},
      {"no rows", {{"limit", 0}}, "INVALID_INPUT: Choose from 1 to 500 sales"},
      {"501 rows", {{"limit", 501}}, "INVALID_INPUT: Choose from 1 to 500 sales"},
      {"a search over 100 bytes",
       {{"search", std::string(101, 'x')}},
       "INVALID_INPUT: This text is too long. Shorten it and try again."},
      {"an unknown key",
       {{"till", "Front"}},
       "INVALID_INPUT: Check the fields, kind and valid dates. Amounts must be whole minor units "
       "greater than zero where required."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Json query = c.query;
    // This query depends on the number the second sale was given, so it is built here and the
    // table holds only a placeholder. The spaces around it also check that the search is trimmed.
    if (c.name == "a lower-case fragment of the number") {
      std::string fragment = number.substr(2);  // "v-0002" of INV-0002
      for (char& ch : fragment)
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      query = {{"search", " " + fragment + " "}};
    }
    EXPECT_EQ(ids(query), c.outcome);
  }
  // The search also finds a sale by the id of its invoice, besides the sale id and the number
  // tried above.
  const Json rows = ok("posSales", {Json{{"search", first["invoiceId"]}}});
  ASSERT_EQ(rows.size(), 1U);
  EXPECT_EQ(rows[0]["number"], first["number"]);
  EXPECT_EQ(rows[0]["total"], 1'000);
  EXPECT_TRUE(rows[0]["cuNumber"].is_null());
}

}  // namespace
}  // namespace tavoro::db
