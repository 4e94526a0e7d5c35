/*
 * Tests the argument checker without an engine or host, from one value up to whole bodies and the
 * positions their values end in. Bodies run against the rules find_surface_op gives for ops such
 * as invoices.create@1, so a change to those rules can change the results expected here. FakeBook
 * answers for the VAT rate and the calendar and notes what it was asked, which lets a test check
 * the asks as well as the values. A context carries the state of one call, such as the day already
 * read, so looped cases each take a new one.
 */
#include "db/entry/surface_args.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace tavoro::db {
namespace {

using core::Json;

// The order matters: the refusal lists the values as they stand here, "customer, supplier, both".
constexpr std::string_view kContactKinds[] = {"customer", "supplier", "both"};

// Public and method name are the same here, so a refusal's wording cannot show which was used; the
// body tests below cover names that differ.
SurfaceArg arg(std::string_view name, SurfaceArgKind kind) {
  SurfaceArg rule{};
  rule.name = name;
  rule.method_name = name;
  rule.kind = kind;
  if (kind == SurfaceArgKind::OneOf) rule.allowed = kContactKinds;
  return rule;
}

// The op must exist, version suffix included, because the result of find_surface_op is
// dereferenced without a null check.
std::span<const SurfaceArg> rules_of(std::string_view op) {
  return find_surface_op(op)->args;
}

// A book whose standard rate is 16% and whose today is 2024-06-30; records the
// dates the VAT rate was asked for and how often today was read.
struct FakeBook {
  // One entry per ask, in order, so the length also tells how often the rate was looked up.
  std::vector<std::string> vat_dates;
  int today_reads = 0;

  // Both callbacks capture this, so the book must outlive the context and stay where it is. The
  // counters belong to the book and add up over all contexts made from it.
  SurfaceArgContext context(std::optional<std::string> call_date = std::nullopt) {
    SurfaceArgContext c;
    c.call_date = std::move(call_date);
    c.line_vat_rate = [this](std::string_view tax_class,
                             std::string_view date) -> core::Result<std::int64_t> {
      vat_dates.emplace_back(date);
      if (tax_class == "standard") return 1600;
      // Other classes get a rate of 0 rather than a refusal, so a zero-rated line still produces a
      // rate and a recorded date.
      return 0;
    };
    c.books_today = [this]() -> core::Result<std::string> {
      ++today_reads;
      return std::string("2024-06-30");
    };
    return c;
  }
};

// The checked values as one object, public name to value, for compact asserts.
core::Result<Json> checked_object(SurfaceArgContext& context, std::string_view op,
                                  std::string_view body) {
  // The parsed body is a temporary that ends with this statement; the result can still be read
  // because it holds its own Json values.
  const auto checked = check_surface_args(context, rules_of(op), core::parse_json(body), "");
  if (!checked) return std::unexpected(checked.error());
  Json object = Json::object();
  for (std::size_t i = 0; i < checked->rules.size(); ++i) {
    // The top level is keyed by public name, but objects inside a value keep the engine's member
    // names: a line's priceBasis shows up as priceIncludesVat.
    object[std::string(checked->rules[i]->name)] = checked->values[i];
  }
  return object;
}

TEST(SurfaceValue, KindsConvertOrRefuseWithTheirMessage) {
  struct Case {
    SurfaceArgKind kind;
    std::string name;
    std::string input;
    std::string expected;  // the JSON passed on, or the refusal message
  };
  using enum SurfaceArgKind;
  // The rows pin the limits on both sides. Money takes 15 whole digits and refuses 16, and "12.5"
  // is padded to 12.50, so 1250. A quantity takes 10 whole digits and no minus sign, and is passed
  // on as a plain number, not in thousandths. A wrong JSON type and a badly written text have
  // separate messages for both kinds. A null dimension is dropped, not passed on as null.
  const std::vector<Case> cases = {
      {Money, "price", R"("12.5")", "1250"},
      {Money, "price", R"("-0.50")", "-50"},
      {Money, "price", R"("007")", "700"},
      {Money, "price", R"("999999999999999.99")", "99999999999999999"},
      {Money, "price", R"("12.")", "price is a decimal string with at most two places"},
      {Money, "price", R"("12.505")", "price is a decimal string with at most two places"},
      {Money, "price", R"("1234567890123456")",
       "price is a decimal string with at most two places"},
      {Money, "price", R"("+1")", "price is a decimal string with at most two places"},
      {Money, "price", R"("1,000")", "price is a decimal string with at most two places"},
      {Money, "price", R"("")", "price is a decimal string with at most two places"},
      {Money, "price", "12.5", R"(price is a decimal string such as "120.50")"},
      {Quantity, "qty", R"("2.5")", "2.5"},
      {Quantity, "qty", R"("3")", "3"},
      {Quantity, "qty", R"("0.001")", "0.001"},
      {Quantity, "qty", R"("9999999999.999")", "9999999999.999"},
      {Quantity, "qty", R"("-1")", "qty is a decimal string with at most three places"},
      {Quantity, "qty", R"("1.2345")", "qty is a decimal string with at most three places"},
      {Quantity, "qty", R"("12345678901")", "qty is a decimal string with at most three places"},
      {Quantity, "qty", "2", R"(qty is a decimal string such as "2.5")"},
      {Number, "days", "30", "30"},
      {Number, "days", "30.0", "30"},
      {Number, "days", "30.5", "days is a whole number"},
      {Number, "days", R"("30")", "days is a whole number"},
      {Date, "date", R"("2024-02-29")", R"("2024-02-29")"},
      {Date, "date", R"("2023-02-29")", "date is a date (YYYY-MM-DD)"},
      {Date, "date", "20240101", "date is a date (YYYY-MM-DD)"},
      {Boolean, "issue", "false", "false"},
      {Boolean, "issue", R"("true")", "issue is true or false"},
      {Text, "notes", R"("hi")", R"("hi")"},
      {Text, "notes", "1", "notes is a string"},
      {Ref, "itemId", "[]", "itemId is a string"},
      {OneOf, "kind", R"("supplier")", R"("supplier")"},
      {OneOf, "kind", R"("vendor")", "kind is one of customer, supplier, both"},
      {TaxClass, "taxClass", R"("exempt")", R"("exempt")"},
      {TaxClass, "taxClass", R"("reduced")",
       "taxClass is one of standard, zero_rated, exempt, non_vat"},
      {PriceBasis, "priceBasis", R"("inclusive")", "true"},
      {PriceBasis, "priceBasis", R"("exclusive")", "false"},
      {PriceBasis, "priceBasis", "true", "priceBasis is one of inclusive, exclusive"},
      {Dims, "dims", R"({"branch":"b1","project":null})", R"({"branch":"b1"})"},
      {DimsAsIds, "dims", R"({"branch":"b1","project":null})", R"({"branchId":"b1"})"},
      {DimsAsIds, "dims", R"({"department":"d","project":"p"})",
       R"({"departmentId":"d","projectId":"p"})"},
      {Dims, "dims", "[]", "dims is {branch, department, project}"},
      {Dims, "dims", R"({"region":"x"})", "dims.region is not a dimension"},
      {Dims, "dims", R"({"branch":5})", "dims.branch is an id"},
  };
  FakeBook book;
  for (const Case& c : cases) {
    SurfaceArgContext context = book.context();
    const auto result =
        check_surface_value(context, arg(c.name, c.kind), core::parse_json(c.input), {}, "");
    // Rows are not marked as accepted or refused; the outcome decides whether expected is read as
    // JSON or as a message.
    if (result) {
      EXPECT_EQ(*result, core::parse_json(c.expected)) << c.input;
    } else {
      EXPECT_EQ(result.error(), core::invalid_input(c.expected)) << c.input;
    }
  }
}

TEST(SurfaceArgs, MembersMustNameRulesThatAreNotComputed) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"({"date":"2024-01-05","lines":[],"colour":"red"})", "colour is not a field of this op"},
      {R"({"total":"5.00"})", "total is computed by the engine; leave it out"},
      {R"({"customer_id":"c1"})", "customer_id is not a field of this op"},
      {R"({"date":"2024-01-05","lines":[{"description":"a","taxRateBps":1600}]})",
       "lines[0].taxRateBps is computed by the engine; leave it out"},
      {R"({"date":"2024-01-05","lines":[{"description":"a","tax_rate_bps":1600}]})",
       "lines[0].tax_rate_bps is computed by the engine; leave it out"},
      {R"({"date":"2024-01-05","lines":[{"unit_price":"1.00","unitPrice":"1.00"}]})",
       "lines[0].unit_price is not a field of this op"},
      {R"({"date":"2024-01-05","lines":[]})", "lines is a list of 1 to 500 objects"},
      {R"({"date":"2024-01-05","lines":{}})", "lines is a list of 1 to 500 objects"},
      {R"({"date":"2024-01-05","lines":[{"description":"a"},7]})", "lines[0].quantity is required"},
      {R"({"date":"2024-01-05","lines":[7]})", "lines[0] is an object"},
  };
  FakeBook book;
  for (const auto& [body, message] : cases) {
    SurfaceArgContext context = book.context();
    const auto result = checked_object(context, "invoices.create@1", body);
    // Must stop the test here, since reading error() from a result that holds a value is
    // undefined.
    ASSERT_FALSE(result) << body;
    EXPECT_EQ(result.error().message, message) << body;
  }
  SurfaceArgContext context = book.context();
  Json body = {{"date", "2024-01-05"}, {"lines", Json::array()}};
  // One more than the limit of 500. The objects are empty, so getting the list message shows that
  // the size is checked before any line's own members.
  for (int i = 0; i < 501; ++i) body["lines"].push_back(Json::object());
  EXPECT_EQ(check_surface_args(context, rules_of("invoices.create@1"), body, "").error().message,
            "lines is a list of 1 to 500 objects");
}

TEST(SurfaceArgs, RequiredMembersMissingOrNull) {
  FakeBook book;
  // The empty line lacks members too, so these bodies also show that date is reported ahead of the
  // lines.
  for (std::string_view body : {R"({"lines":[{}]})", R"({"date":null,"lines":[{}]})"}) {
    SurfaceArgContext context = book.context();
    EXPECT_EQ(checked_object(context, "invoices.create@1", body).error(),
              (core::EngineError{"MISSING_VALUE", "date is required"}));
  }
  SurfaceArgContext context = book.context();
  const auto line_missing = checked_object(
      context, "invoices.create@1",
      R"({"date":"2024-01-05","lines":[{"description":"a","quantity":"1","unitPrice":"1.00",
          "taxClass":"exempt","priceBasis":"exclusive"},{"quantity":"1"}]})");
  EXPECT_EQ(line_missing.error(),
            (core::EngineError{"MISSING_VALUE", "lines[1].description is required"}));
}

// The price is spelled unit_price on purpose: the expected line carries it as unitPrice, which
// covers the second spelling.
constexpr std::string_view kInvoiceLine =
    R"({"description":"Tea","quantity":"2","unit_price":"50.00","taxClass":"standard",
        "priceBasis":"inclusive","dims":{"branch":"nbi"}})";

TEST(SurfaceArgs, InvoiceLinesTakeDefaultsAndComputedRates) {
  FakeBook book;
  SurfaceArgContext context = book.context("2024-01-05");
  const Json body =
      core::parse_json(R"({"date":"2024-01-05","lines":[)" + std::string(kInvoiceLine) + "]}");
  const Json checked = *checked_object(context, "invoices.create@1", body.dump());
  // dueDate was not sent; its default is taken from the checked date.
  EXPECT_EQ(checked["dueDate"], "2024-01-05");
  // "50.00" becomes 5000 minor units, inclusive becomes true, and the standard class adds the rate
  // 1600 while staying in the line itself.
  EXPECT_EQ(checked["lines"], core::parse_json(R"([{"description":"Tea","quantity":2,
      "unitPrice":5000,"taxClass":"standard","priceIncludesVat":true,"dims":{"branch":"nbi"},
      "taxRateBps":1600}])"));
  EXPECT_EQ(book.vat_dates, std::vector<std::string>{"2024-01-05"});
  // The context has a call date, so there was no reason to ask for today.
  EXPECT_EQ(book.today_reads, 0);
}

TEST(SurfaceArgs, WithoutADateTheRateIsOfTodayReadOnce) {
  FakeBook book;
  SurfaceArgContext context = book.context();
  const Json body = core::parse_json(R"({"invoiceId":"i1","date":"2024-01-05","reason":"r",
      "lines":[{"invoiceLine":1,"description":"a","quantity":"1","unitPrice":"1.00",
      "taxClass":"standard"},{"invoiceLine":2,"description":"b","quantity":"1",
      "unitPrice":"1.00","taxClass":"zero_rated"}]})");
  // The call date is set by the caller from the body; here it is left out on purpose.
  const auto checked = check_surface_args(context, rules_of("creditNotes.create@1"), body, "");
  ASSERT_TRUE(checked);
  // The rate follows the context's call date, not the date inside the body: 2024-01-05 is in the
  // body, yet both lines ask with today's date.
  EXPECT_EQ(book.vat_dates, (std::vector<std::string>{"2024-06-30", "2024-06-30"}));
  // Two lines needed the day, but the first ask filled context.today and the second read it from
  // there.
  EXPECT_EQ(book.today_reads, 1);
  // The reference points into checked, which has to stay alive while lines is used.
  const Json& lines = *checked_value(*checked, "lines");
  EXPECT_FALSE(lines[0].contains("taxClass"));  // feeds the rate only
  // A rate of 0 is passed on as a value, not left out.
  EXPECT_EQ(lines[1]["taxRateBps"], 0);
}

TEST(SurfaceArgs, RateRefusalsPassThrough) {
  // books_today stays empty, and calling an empty std::function throws, so this test also needs
  // the call date to be enough.
  SurfaceArgContext context;
  context.call_date = "2024-01-05";
  context.line_vat_rate = [](std::string_view, std::string_view) -> core::Result<std::int64_t> {
    return std::unexpected(
        core::invalid_input("This book is not VAT-registered: send taxClass non_vat"));
  };
  const auto result =
      checked_object(context, "invoices.create@1",
                     R"({"date":"2024-01-05","lines":[)" + std::string(kInvoiceLine) + "]}");
  // The text arrives unchanged, without a "lines[0]." in front.
  EXPECT_EQ(result.error().message, "This book is not VAT-registered: send taxClass non_vat");
}

TEST(SurfaceArgs, LineAmountDividesExactlyByTheQuantity) {
  struct Case {
    std::string quantity;  // empty: not sent
    std::string amount;
    std::string expected;  // unit price in minor units, or the refusal
  };
  const std::string must_divide =
      "lines[0].amount must divide exactly by the quantity; send quantity 1 for a lump sum";
  // Unit price is minor units times 1000 over thousandths: 100.00 by 4 is 10000 * 1000 / 4000 =
  // 2500, while by 3 it leaves a remainder. A zero quantity gets the same refusal as a remainder.
  // In the last row 99999999999999999 * 1000 is about 1e20, beyond the 9.2e18 of a signed 64-bit
  // integer, and the amount is refused as unsafe.
  const std::vector<Case> cases = {
      {"3", "100.00", must_divide},
      {"4", "100.00", "2500"},
      {"", "100.00", "10000"},
      {"0.5", "1.00", "200"},
      {"0", "1.00", must_divide},
      {"0.000", "1.00", must_divide},
      {"0.3", "0.01", must_divide},
      {"0.001", "999999999999999.99", std::string(core::kUnsafeAmount)},
  };
  FakeBook book;
  for (const Case& c : cases) {
    Json line = {{"description", "d"},
                 {"amount", c.amount},
                 {"taxClass", "exempt"},
                 {"priceBasis", "exclusive"}};
    // Leaving the member out, rather than sending an empty text, is what brings in the default
    // quantity of 1.
    if (!c.quantity.empty()) line["quantity"] = c.quantity;
    const Json body = {
        {"supplierId", "s1"}, {"date", "2024-01-05"}, {"lines", Json::array({line})}};
    SurfaceArgContext context = book.context("2024-01-05");
    const auto checked = check_surface_args(context, rules_of("bills.create@1"), body, "");
    if (!checked) {
      EXPECT_EQ(checked.error().message, c.expected) << c.quantity << " " << c.amount;
      continue;
    }
    const Json& passed = (*checked_value(*checked, "lines"))[0];
    EXPECT_EQ(passed["unitPrice"], core::parse_json(c.expected)) << c.quantity << " " << c.amount;
    EXPECT_EQ(passed["quantity"], c.quantity.empty() ? Json(1) : core::parse_json(c.quantity));
  }
}

TEST(PlaceSurfaceArg, WholeFieldAndLookup) {
  std::vector<Json> args;
  // Positions count from 1, so writing to position 2 of an empty list leaves a null at position 1.
  place_surface_arg(args, SurfacePlacement::Field, 2, "note", "n");
  EXPECT_EQ(Json(args), core::parse_json(R"([null,{"note":"n"}])"));
  place_surface_arg(args, SurfacePlacement::Whole, 1, "invoiceId", "i1");
  place_surface_arg(args, SurfacePlacement::Field, 2, "confirmOversell", true);
  // Position 3 is beyond the end, yet the list keeps its two entries: a lookup does not even fill
  // up with nulls.
  place_surface_arg(args, SurfacePlacement::Lookup, 3, "id", "x");
  EXPECT_EQ(Json(args), core::parse_json(R"(["i1",{"note":"n","confirmOversell":true}])"));
  // The earlier "i1" is lost, so a Whole text and a Field member cannot share a position.
  place_surface_arg(args, SurfacePlacement::Field, 1, "extra", 1);  // a text becomes an object
  EXPECT_EQ(args[0], core::parse_json(R"({"extra":1})"));
}

}  // namespace
}  // namespace tavoro::db
