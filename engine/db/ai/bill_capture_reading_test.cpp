// The texts of a photographed bill as the capture reads them: cleaning and
// cutting, PIN and invoice keys, money texts with currency words and commas,
// one field from two readings, and the reason a read date carries.
#include "db/ai/bill_capture_reading.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "db/ai/testing/bill_field_text.hpp"

namespace tavoro::db {
namespace {

using Text = std::optional<std::string>;

using test_support::bill_field_text;

// Checks the cleaning and then the two keys built from text. The PIN key drops punctuation, while
// the invoice key drops only white space and keeps the dash.
TEST(BillCaptureReading, TextsAreCleanedCutAndKeyed) {
  EXPECT_EQ(clean_reading_text(Text("  ACME \t Ltd\n")), "ACME Ltd");
  EXPECT_EQ(clean_reading_text(Text(" \n ")), std::nullopt);
  EXPECT_EQ(clean_reading_text(std::nullopt), std::nullopt);
  // Cut by characters, never inside one: 250 two-byte letters keep 200.
  std::string long_name;
  // Each "é" is two bytes in UTF-8, so the input is 500 bytes long.
  for (int i = 0; i < 250; ++i) long_name += "é";
  // 200 characters of two bytes make 400. A cut by bytes would give 200 here and fail.
  EXPECT_EQ(clean_reading_text(long_name)->size(), 400U);

  EXPECT_EQ(pin_key(" p051-234 567x "), "P051234567X");
  EXPECT_EQ(pin_key("Ä1"), "1") << "only ASCII letters and digits";
  // The refused PINs each break one rule: a wrong first letter, eight digits, no last letter,
  // lower case, and one letter too many.
  for (const auto& [pin, valid] :
       std::initializer_list<std::pair<std::string_view, bool>>{{"P051234567X", true},
                                                                {"A000000000Z", true},
                                                                {"B051234567X", false},
                                                                {"P05123456X", false},
                                                                {"P051234567", false},
                                                                {"p051234567x", false},
                                                                {"P051234567XX", false}}) {
    EXPECT_EQ(is_kra_pin(pin), valid) << pin;
  }
  EXPECT_EQ(invoice_key(Text(" inv  00-1 ")), "INV00-1");
  // Blank text has to give no key rather than an empty one.
  EXPECT_EQ(invoice_key(Text("   ")), std::nullopt);
}

TEST(BillCaptureReading, MoneyTextsReadAsMinorUnitsOrNotAtAll) {
  // The accepted texts cover the currency prefix, a comma and a single decimal, where "1,234.5"
  // must mean 1234.50. The refused ones include a sign after the prefix, an inner space, a
  // currency word behind the figure and a number too long for the limit.
  const struct {
    std::string_view text;
    std::optional<core::Amount> amount;
  } kCases[] = {
      {"1234.50", 123450},
      {" KES 1,234.5 ", 123450},
      {"Ksh. 5", 500},
      {"Sh12", 1200},
      {"0", 0},
      {"999999999999.99", 99'999'999'999'999},
      {"1000000000000", std::nullopt},  // a million million units
      {"1 234.50", std::nullopt},
      {"-5.00", std::nullopt},
      {"KES -5", std::nullopt},
      {"1234.567", std::nullopt},
      {"+5", std::nullopt},
      {"5.", std::nullopt},
      {"1.2.3", std::nullopt},
      {"12 KES", std::nullopt},
      {"KES", std::nullopt},
      {"", std::nullopt},
      {"99999999999999999999", std::nullopt},
  };
  for (const auto& c : kCases) EXPECT_EQ(read_amount_text(c.text), c.amount) << c.text;

  EXPECT_EQ(format_minor_text(123450), "1234.50");
  // Below one unit, both the zero before the stop and the padding zero of the cents must appear.
  EXPECT_EQ(format_minor_text(5), "0.05");
  EXPECT_EQ(format_minor_text(0), "0.00");
  EXPECT_EQ(format_minor_text(-150), "-1.50");

  EXPECT_EQ(read_etims_amount("KES 10.00"), 1000);
  // Every letter of "ten" is skipped as a currency prefix, so an empty figure is what fails to
  // parse.
  const auto bad = read_etims_amount("ten");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().code, "INVALID_INPUT");
  EXPECT_EQ(bad.error().message, kEtimsInvalidAmount);
}

TEST(BillCaptureReading, TwoReadingsMakeOneField) {
  // The expected texts show the value or null, then the source word, then "!" for a flagged field
  // and its reasons.
  const struct {
    Text first;
    Text second;
    std::string_view field;
  } kCases[] = {
      {std::nullopt, std::nullopt, "null missing! Not readable."},
      {std::nullopt, "9.00", "9.00 one_pass! Only one reading found this."},
      {"KES 1,234.5", "1234.50", "1234.50 agreed"},
      {"1234.50", "1234.05", "1234.50 disagreed! The two readings differ."},
      {"1 234.50", "1234.50", "1234.50 one_pass! Only one reading found this."},
      {"-5.00", "oops", "null missing! Not readable."},
  };
  for (const auto& c : kCases) {
    const ReconciledAmount reconciled = reconcile_amount_field(c.first, c.second);
    EXPECT_EQ(bill_field_text(reconciled.field), c.field) << c.first.value_or("-");
    // The field and the parsed amount must both be present or both be absent.
    EXPECT_EQ(reconciled.amount.has_value(), reconciled.field.value.has_value());
  }
  EXPECT_EQ(reconcile_amount_field("1234.50", "1").amount, 123450) << "the first reading's";
  EXPECT_EQ(
      bill_field_text(reconcile_reading_field("ACME Ltd", "acme ltd", same_ignoring_ascii_case)),
      "ACME Ltd agreed");
  // The same kind of difference agreed above under the comparison that ignores case, so the
  // outcome here rests on the `same` passed in.
  EXPECT_EQ(bill_field_text(reconcile_reading_field("INV1", "inv1", same_bytes)),
            "INV1 disagreed! The two readings differ.");

  // The field starts out agreed and unflagged, so the "!" expected below can only come from
  // add_field_reason.
  AiBillField field = reconcile_reading_field("a", "a", same_bytes);
  add_field_reason(field, "Why.");
  add_field_reason(field, "Why.");
  EXPECT_EQ(bill_field_text(field), "a agreed! Why.") << "each reason once, and flagged";
}

TEST(BillCaptureReading, ADateIsCheckedAgainstToday) {
  // Today is 2024-03-01, just after a leap day, so 365 days back falls on 2023-03-02 and not on
  // the first. In "2024-003-01" the month takes "00" and finds a digit where the dash must be;
  // "2024-03-01 " fails on the blank left after the day.
  const struct {
    std::string_view date;
    std::optional<std::string_view> reason;
  } kCases[] = {
      {"2024-03-02", std::nullopt},  // tomorrow
      {"2024-03-03", "This date is in the future."},
      {"2023-03-02", std::nullopt},  // 365 days back
      {"2023-03-01", "This bill is more than a year old."},
      {"2024-3-1", std::nullopt},
      {"2024-02-30", "This is not a valid date."},
      {"01/03/2024", "This is not a valid date."},
      {"2024-03-01 ", "This is not a valid date."},
      {"2024-003-01", "This is not a valid date."},
      {"12024-03-01", "This is not a valid date."},
      {"2024-03", "This is not a valid date."},
  };
  for (const auto& c : kCases)
    EXPECT_EQ(bill_date_reason(c.date, "2024-03-01"), c.reason) << c.date;
}

}  // namespace
}  // namespace tavoro::db
