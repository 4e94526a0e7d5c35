/*
 * Exercises the salesCheckout call through the till sale fixture, from a JSON request to the reply
 * and the rows it leaves behind. The requests come from small builders, and written() is compared
 * before and after a call to show that a refused or replayed sale changes nothing. Covered are
 * replay by externalRef, the rules on payments, lines and drafts, the money account behind a
 * payment method, and the fiscal document. eTIMS starts switched off, and the last test turns it
 * on for itself.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "db/pos_ops/testing/till_sale_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;

class SalesCheckoutTest : public test_support::TillSaleTest {
 public:
  void SetUp() override {
    TillSaleTest::SetUp();
    set_module("etims", false);
  }

  // Quantity is fixed at 1 and the price includes VAT, so the price given here is also the
  // expected sale total. The default class is non_vat because a standard line is refused in a book
  // without VAT registration.
  static Json api_line(std::string_view description, std::int64_t price,
                       std::string_view tax_class = "non_vat") {
    return {{"description", description},
            {"quantity", 1},
            {"unitPrice", price},
            {"taxClass", tax_class},
            {"priceIncludesVat", true}};
  }

  static Json payment(std::string_view method, std::int64_t amount) {
    return {{"method", method}, {"amount", amount}};
  }

  // Null payments leave the member out of the request altogether, which is not the same as sending
  // an empty list. The extra members are copied in last, so passing {"issue", false} replaces the
  // default of true.
  static Json checkout(Json lines, Json payments, Json members = Json::object()) {
    Json input = {{"date", "2024-03-01"}, {"lines", std::move(lines)}, {"issue", true}};
    if (!payments.is_null()) input["payments"] = std::move(payments);
    for (auto& [key, value] : members.items()) input[key] = value;
    return input;
  }
};

TEST_F(SalesCheckoutTest, ARepeatedExternalRefReplaysTheFirstSale) {
  const Json first = ok("salesCheckout", {checkout(Json::array({api_line("Tea", 1'000)}),
                                                   Json::array({payment("cash", 1'000)}),
                                                   {{"externalRef", "order-17"}})});
  ASSERT_TRUE(first.is_object());
  EXPECT_EQ(first["replayed"], false);
  EXPECT_EQ(first["invoice"]["status"], "paid");
  EXPECT_TRUE(first["fiscal"].is_null());
  const std::string after = written();
  // The repeat asks for another item at another price and sends no payments. Getting the first
  // invoice and payments back therefore shows that the stored sale answers and the new content is
  // ignored.
  const Json again =
      ok("salesCheckout",
         {checkout(Json::array({api_line("Other", 5)}), nullptr, {{"externalRef", "order-17"}})});
  EXPECT_EQ(again["replayed"], true);
  EXPECT_EQ(again["invoice"], first["invoice"]);
  EXPECT_EQ(again["payments"], first["payments"]);
  EXPECT_EQ(written(), after);
  // The space and the exclamation mark both fall outside the allowed characters.
  EXPECT_EQ(refusal("salesCheckout", {checkout(Json::array({api_line("Tea", 1)}), nullptr,
                                               {{"externalRef", "bad ref!"}})}),
            "INVALID_INPUT: externalRef is 1 to 100 letters, digits or - _ . / : #");
}

TEST_F(SalesCheckoutTest, PaymentsWalkInsAndCredit) {
  const Json tea = Json::array({api_line("Tea", 1'000)});
  struct Case {
    std::string_view name;
    Json input;
    std::string outcome;  // "<status> <outstanding>" or the refusal
  };
  // 21 payments and 501 lines are each one above the limit, so these cases pin the exact boundary.
  Json many = Json::array();
  for (int k = 0; k < 21; ++k) many.push_back(payment("cash", 1));
  Json lines_501 = Json::array();
  for (int k = 0; k < 501; ++k) lines_501.push_back(api_line("Tea", 1));
  // Without a customer name a sale counts as a walk-in and must be paid in full; with one, the
  // rest stays owed, so 600 paid on 1,000 gives "partially_paid 400". The 501-line case names a
  // customer so that the walk-in rule cannot be what refuses it.
  const std::vector<Case> cases = {
      {"walk-in paid in two",
       checkout(tea, Json::array({payment("cash", 600), payment("cash", 400)})), "paid 0"},
      {"walk-in paid in part", checkout(tea, Json::array({payment("cash", 600)})),
       "INVALID_INPUT: A walk-in sale is paid in full. Name the customer to sell on credit"},
      {"named customer paid in part",
       checkout(tea, Json::array({payment("cash", 600)}), {{"customerName", "Wanjiru"}}),
       "partially_paid 400"},
      {"named customer on credit", checkout(tea, nullptr, {{"customerName", "Wanjiru"}}),
       "issued 1000"},
      {"paid more than the sale", checkout(tea, Json::array({payment("cash", 1'200)})),
       "INVALID_INPUT: Payments are more than the sale. Record what was kept, not the cash "
       "handed over"},
      {"a paid draft", checkout(tea, Json::array({payment("cash", 1'000)}), {{"issue", false}}),
       "INVALID_INPUT: A draft cannot be paid. Send issue: true"},
      {"a draft", checkout(tea, nullptr, {{"issue", false}}), "draft 0"},
      {"21 payments", checkout(tea, many), "INVALID_INPUT: Send 1 to 20 payments, each above zero"},
      {"a payment of zero", checkout(tea, Json::array({payment("cash", 0)})),
       "INVALID_INPUT: Send 1 to 20 payments, each above zero"},
      {"no lines", checkout(Json::array(), nullptr), "INVALID_INPUT: A sale needs 1 to 500 lines"},
      {"501 lines", checkout(lines_501, nullptr, {{"customerName", "Wanjiru"}}),
       "INVALID_INPUT: A sale needs 1 to 500 lines"},
      {"a reduced-rate line", checkout(Json::array({api_line("Fuel", 100, "reduced")}), nullptr),
       "INVALID_INPUT: Reduced-rate lines are not available through the API yet; use the app"},
      {"a standard line in a book without VAT",
       checkout(Json::array({api_line("Tea", 100, "standard")}), nullptr),
       "INVALID_INPUT: This book is not VAT-registered: send taxClass non_vat"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one book and accepted sales stay in it, so the state is taken afresh before
    // each call.
    const std::string before = written();
    const auto reply = run("salesCheckout", {c.input});
    if (!reply) {
      EXPECT_EQ(reply.error().code + ": " + reply.error().message, c.outcome);
      EXPECT_EQ(written(), before);
      continue;
    }
    // The status is read as a string to drop its JSON quotes, while dump() turns the outstanding
    // number into plain digits.
    EXPECT_EQ((*reply)["invoice"]["status"].get<std::string>() + " " +
                  (*reply)["invoice"]["outstanding"].dump(),
              c.outcome);
  }
}

// 300 and 700 add up to the 1,000 owed, as a walk-in needs, and the payments are expected back in
// request order.
TEST_F(SalesCheckoutTest, PaymentsLandOnTheirMethodsAccounts) {
  const Json sale =
      ok("salesCheckout",
         {checkout(Json::array({api_line("Tea", 1'000)}),
                   Json::array({payment("mobile_money", 300), payment("card", 700)}))});
  ASSERT_EQ(sale["payments"].size(), 2U);
  EXPECT_EQ(sale["payments"][0]["moneyAccountId"], account("1010"));
  EXPECT_EQ(sale["payments"][1]["moneyAccountId"], account("1020"));
}

TEST_F(SalesCheckoutTest, WithEtimsOnTheFiscalSaleIsBuiltFromTheItemTable) {
  // Registration comes first because the line below is of the standard class.
  ok("setBusinessProfile", {Json{{"vatRegistered", true}}});
  set_module("etims", true);
  // The padding and the capital letter are deliberate: the refusal quotes the trimmed name, and
  // the item row added later has the key 'sugar 1kg'.
  const Json line = api_line("  Sugar 1kg ", 1'160, "standard");
  const std::string before = written();
  // The named customer makes the unpaid sale acceptable, which leaves the unmapped item as the
  // reason for refusal.
  EXPECT_EQ(refusal("salesCheckout",
                    {checkout(Json::array({line}), nullptr, {{"customerName", "Wanjiru"}})}),
            "INVALID_INPUT: Choose what \"Sugar 1kg\" is on eTIMS in the app before selling it at "
            "the till");
  EXPECT_EQ(written(), before) << "the whole sale is refused";
  ASSERT_TRUE(sql_execute(db(),
                          "INSERT INTO etims_items(key,name,item_class_code,kind,packaging_unit,"
                          "quantity_unit,tax_type,updated_at) VALUES('sugar 1kg','Sugar 1kg',"
                          "'5020','goods','NT','KG','B','2024-01-01T00:00:00Z')"));
  const Json sale =
      ok("salesCheckout", {checkout(Json::array({line}), Json::array({payment("cash", 600)}),
                                    {{"customerName", "Wanjiru"}})});
  ASSERT_TRUE(sale["fiscal"].is_object()) << sale.dump();
  EXPECT_EQ(sale["fiscal"]["state"], "queued");
  EXPECT_EQ(sale["fiscal"]["total"], 1'160);
  // Reads the queued payload itself. With 600 of 1,160 paid, the sale is expected to go out as
  // CREDIT, with the class code taken from the inserted item row.
  EXPECT_EQ(rows_text("SELECT json_extract(payload_json,'$.paymentType')||' '||"
                      "json_extract(payload_json,'$.lines[0].itemClassCode')||' '||"
                      "json_extract(payload_json,'$.lines[0].unitPrice')||' '||"
                      "json_extract(payload_json,'$.customer.name') AS a FROM etims_outbox"),
            "CREDIT 5020 1160 Wanjiru");
}

}  // namespace
}  // namespace tavoro::db
