/*
 * Tests pay items at two levels. The plain tests call the readers, the writer, the amount rule and
 * the search for HR-generated items directly, without a book. The PayItemCommands tests run the
 * two commands against a fixture's book and also count or insert rows in payroll_pay_items, to
 * show what a save leaves behind and how a damaged row is answered.
 */
#include "db/payroll/items/pay_items.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/payroll/testing/payroll_fixture.hpp"

namespace tavoro::db {
namespace {

constexpr std::string_view kCheckFieldsMessage =
    "Check the fields, kind and valid dates. Amounts must be whole minor units greater than zero "
    "where required.";

// The defaults make a valid definition, so a test changes only the member it is about. The shif,
// ahl and accountId keys are left out on purpose: reading must take them as absent.
core::Json definition_json(std::string_view id, std::string_view name = "Lunch",
                           std::string_view kind = "earning",
                           std::string_view treatment = "ordinary") {
  return core::Json{
      {"id", id},        {"name", name},         {"kind", kind},  {"treatment", treatment},
      {"taxable", true}, {"pensionable", false}, {"active", true}};
}

TEST(PayItems, ReadingAndWritingADefinition) {
  const auto read = pay_item_definition_from_json(definition_json("lunch"));
  ASSERT_TRUE(read) << read.error().message;
  // The whole text is compared, which fixes the key order and the nulls written for the three
  // members the input left out.
  EXPECT_EQ(
      write_pay_item_definition(*read),
      R"({"id":"lunch","name":"Lunch","kind":"earning","treatment":"ordinary","taxable":true,)"
      R"("pensionable":false,"shif":null,"ahl":null,"accountId":null,"active":true})");
  // Written text must read back to an equal definition, or a saved row would change its meaning
  // when loaded.
  EXPECT_EQ(read_pay_item_definition_text(*write_pay_item_definition(*read)), *read);
  // The same definition as a plain array, its ten values in the order of the field list.
  const auto array = pay_item_definition_from_json(core::Json::parse(
      R"(["lunch","Lunch","earning","ordinary",true,false,null,null,null,true])"));
  EXPECT_EQ(array, *read);

  struct Bad {
    const char* name;
    core::Json value;
  };
  core::Json extra = definition_json("lunch");
  extra["notes"] = "x";
  core::Json no_treatment = definition_json("lunch");
  no_treatment.erase("treatment");
  // Each case differs from a valid definition in one point only, so a refusal can come from
  // nothing else.
  const Bad bad[] = {
      {"an extra key", extra},
      {"no treatment", no_treatment},
      {"Earning with a capital E", definition_json("lunch", "Lunch", "Earning")},
  };
  for (const Bad& b : bad) EXPECT_FALSE(pay_item_definition_from_json(b.value)) << b.name;
}

TEST(PayItems, AnItemsAmountIsRateTimesUnitsRoundedHalfUp) {
  const PayItemDefinition bonus =
      test_support::pay_item("bonus", PayItemKind::Earning, PayItemTreatment::Ordinary, true, true);
  struct Case {
    core::Amount rate;
    std::uint32_t units;
    core::Amount want;
  };
  // 100 x 1500 / 1000 is exactly 150. 1 x 500 / 1000 is one half and goes up to 1, while 499
  // thousandths stays below the half and gives 0.
  for (const Case& c : {Case{100, 1500, 150}, Case{1, 500, 1}, Case{1, 499, 0}}) {
    EXPECT_EQ(payroll_item_amount({bonus, c.rate, c.units}), c.want) << c.rate << " x " << c.units;
  }
  EXPECT_EQ(payroll_item_amount({bonus, -1, 1000}).error().message, "Enter a non-negative amount");
  // One thousandth of a unit past a million units, the smallest excess there is.
  EXPECT_EQ(payroll_item_amount({bonus, 1, 1'000'000'001}).error().message,
            "Enter at most 1,000,000 units");

  const core::Json item = {
      {"definition", definition_json("bonus")}, {"rate", 100}, {"unitsMilli", 1000}};
  EXPECT_TRUE(payroll_item_from_json(item));
  // 4294967296 is one more than an unsigned 32-bit number can hold. It must be refused and not
  // wrap round to 0 units.
  for (const core::Json& units : {core::Json(4'294'967'296LL), core::Json(-1)}) {
    core::Json bad = item;
    bad["unitsMilli"] = units;
    EXPECT_FALSE(payroll_item_from_json(bad)) << units.dump();
  }
  core::Json fraction = item;
  // The value is whole, but JSON holds it as a floating-point number, and amounts are read from
  // integers only.
  fraction["rate"] = 100.0;
  EXPECT_FALSE(payroll_item_from_json(fraction)) << "a rate written with a decimal point";
}

TEST(PayItems, HrGeneratedItemsAreKnownByTheirIds) {
  for (const char* id : {"unpaid_leave", "sick_half_pay", "absence", "overtime:c-1",
                         "arrears:2025-05", "leave:ledger-1", "hr_adjustment:x"}) {
    EXPECT_TRUE(is_hr_generated_item(id)) << id;
  }
  // These ids come close to the generated ones: "overtime" and "leave" count only with a colon and
  // a reference after them, as in "overtime:c-1".
  for (const char* id : {"overtime", "basic", "request-r-1", "claim-r-1", "leave"}) {
    EXPECT_FALSE(is_hr_generated_item(id)) << id;
  }
  const PayItemDefinition own =
      test_support::pay_item("house", PayItemKind::Earning, PayItemTreatment::Ordinary, true, true);
  PayItemDefinition overtime = own;
  overtime.id = "overtime:c-1";
  PayItemDefinition absence = own;
  absence.id = "absence";
  // The rates 1 to 4 serve as labels that tell which item was found.
  const std::vector<PayrollItem> items = {
      {own, 1, 1000}, {overtime, 2, 1000}, {own, 3, 1000}, {absence, 4, 1000}};
  std::size_t position = 0;
  // The shared position goes from 0 to 2 on the first call and to 4 on the second, skipping the
  // "house" items. The third call starts at the end and finds nothing.
  EXPECT_EQ(next_hr_generated_item(items, position)->rate, 2);
  EXPECT_EQ(next_hr_generated_item(items, position)->rate, 4);
  EXPECT_EQ(next_hr_generated_item(items, position), nullptr);
}

class PayItemCommands : public test_support::PayrollTest {};

TEST_F(PayItemCommands, TheCatalogueIsTheBuiltInsThenTheSavedDefinitions) {
  const core::Json catalogue = ok("payrollPayItems", {});
  ASSERT_EQ(catalogue.size(), 15U);
  EXPECT_EQ(catalogue[0]["id"], "basic");
  EXPECT_EQ(catalogue[14]["id"], "absence");
  EXPECT_EQ(catalogue[7]["treatment"], "pension");

  // Three saves for two ids: one replaces a built-in, one adds an item and one changes that added
  // item.
  ok("savePayrollPayItem", {definition_json("basic", "Basic salary")});
  ok("savePayrollPayItem", {definition_json("lunch", "Lunch")});
  ok("savePayrollPayItem", {definition_json("lunch", "Lunch allowance")});
  const core::Json after = ok("payrollPayItems", {});
  // Fifteen built-ins less "basic", plus the saved "basic" and "lunch", make 16.
  ASSERT_EQ(after.size(), 16U);
  EXPECT_EQ(after[0]["id"], "house");
  EXPECT_EQ(after[14]["name"], "Basic salary") << "a saved built-in moves after the others";
  EXPECT_EQ(after[15]["name"], "Lunch allowance") << "saved again in place";
  // The second save of "lunch" updated its row, so three saves leave two rows.
  EXPECT_EQ(count("SELECT COUNT(*) FROM payroll_pay_items"), 2);
}

TEST_F(PayItemCommands, SavingRefusesBadDefinitionsAndStoresNothing) {
  // Archived up front so that the last case meets an account that exists but may not be used.
  exec("UPDATE accounts SET archived=1 WHERE code='2390'");
  core::Json extra = definition_json("x");
  extra["notes"] = "n";
  core::Json unknown_account = definition_json("x");
  unknown_account["accountId"] = "acc-none";
  core::Json archived_account = definition_json("x");
  archived_account["accountId"] = account("2390");
  struct Case {
    const char* name;
    core::Json argument;
    std::string want;
  };
  // The cases follow the order of the checks in the save: reading the argument, then the name and
  // treatment, then the account inside the write.
  const Case cases[] = {
      {"an extra key", extra, "INVALID_INPUT: " + std::string(kCheckFieldsMessage)},
      {"no argument", nullptr, "INVALID_INPUT: " + std::string(kCheckFieldsMessage)},
      {"an earning treated as a loan", definition_json("x", "Loan", "earning", "loan"),
       "INVALID_INPUT: Relief and loan treatments apply to deductions"},
      {"a name of 129 bytes", definition_json("x", std::string(129, 'n')),
       "INVALID_INPUT: This text is too long. Shorten it and try again."},
      {"a name of blanks", definition_json("x", "   "), "INVALID_INPUT: Enter a pay item name"},
      {"an unknown account", unknown_account, "INVALID_INPUT: Account not found"},
      {"an archived account", archived_account, "INVALID_INPUT: This account is archived"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(refusal("savePayrollPayItem", {c.argument}), c.want) << c.name;
  }
  // This count must come before the saves below, which do store rows.
  EXPECT_EQ(count("SELECT COUNT(*) FROM payroll_pay_items"), 0);

  core::Json with_account = definition_json("loan2", "Staff loan", "deduction", "loan");
  with_account["accountId"] = account("1400");
  EXPECT_EQ(ok("savePayrollPayItem", {with_account})["accountId"], account("1400"));
  // A name of 128 bytes is the longest allowed, so the save succeeds and the helper gives
  // "answered" in place of an error.
  EXPECT_EQ(refusal("savePayrollPayItem", {definition_json("n", std::string(128, 'n'))}),
            "answered");
}

TEST_F(PayItemCommands, AnUnreadableSavedRowFailsTheCatalogue) {
  // The row goes in by SQL because the command would refuse it: the JSON is well formed but has
  // only an id.
  exec(R"(INSERT INTO payroll_pay_items(id,data_json) VALUES('x','{"id":"x"}'))");
  EXPECT_EQ(refusal("payrollPayItems", {}),
            "INVALID_DATABASE: This file does not hold Tavoro books");
}

}  // namespace
}  // namespace tavoro::db
