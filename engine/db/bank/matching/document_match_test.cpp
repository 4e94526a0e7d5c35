/*
 * Runs the scorer through the overload that takes raw facts. A table of worked lines, most of them
 * against the same sample invoice, fixes the reasons, their order and the score, and a second test
 * covers the phone and text length limits.
 */
#include "db/bank/matching/document_match.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavoro::db {
namespace {

struct ScoreCase {
  std::string name;
  LineFacts line;
  DocumentFacts document;
  std::vector<std::string> reasons;  // empty: not a candidate
  // Left unread when reasons is empty, since there is then no score to compare.
  double score = 0;
};

// Due on 10 March, so a line of 20 March is ten days off and earns the full date score. The facts
// are views, which is fine for the literals used here.
DocumentFacts invoice(core::Amount owed, std::string_view customer = "John Baraka") {
  return {.name = customer,
          .number = "INV-0012",
          .phone = "+254 712 345 678",
          .first_date = "2024-03-01",
          .due_date = "2024-03-10",
          .amount = owed};
}

TEST(DocumentMatch, ScoresTheWorkedLines) {
  // Worked sums in hundredths: the first row has 50 + 17.5 of text capped at 50, then 40 + 10; the
  // named part payment has 35 + 10 + 10; the phone row has 35 + 40 + 10.
  const std::vector<ScoreCase> cases = {
      {"number, half the name, exact and close",
       {.date = "2024-03-20", .description = "MPESA INV-0012 JOHN", .amount = 11'600},
       invoice(11'600),
       {"number", "name", "amount", "date"},
       1.0},
      {"a fee short with no words",
       {.date = "2024-03-20", .description = "TRANSFER", .amount = 9'950},
       invoice(10'000),
       {"fee", "date"},
       0.4},
      {"a part payment with no words is no candidate",
       {.date = "2024-03-20", .description = "TRANSFER", .amount = 5'000},
       invoice(10'000),
       {},
       0},
      {"a part payment naming the customer",
       {.date = "2024-03-20", .description = "from john baraka", .amount = 5'000},
       invoice(10'000),
       {"name", "part", "date"},
       0.55},
      {"the phone with a leading zero for the country code",
       {.date = "2024-03-20",
        .description = "PAYMENT",
        .counterparty = "0712345678",
        .amount = 10'000},
       invoice(10'000),
       {"phone", "amount", "date"},
       0.85},
      {"a line before the invoice is never a candidate",
       {.date = "2024-02-28", .description = "INV-0012", .amount = 10'000},
       invoice(10'000),
       {},
       0},
      {"more than is owed is no candidate",
       {.date = "2024-03-20", .description = "INV-0012", .amount = 10'001},
       invoice(10'000),
       {},
       0},
      {"60 days after the due date earns half the date score",
       {.date = "2024-05-09", .description = "INV-0012", .amount = 10'000},
       invoice(10'000),
       {"number", "amount"},
       0.95},
      {"a third of the name earns a third of its share",
       {.date = "2024-07-01", .description = "mary", .reference = "X", .amount = 10'000},
       invoice(10'000, "Mary Wanjiku Otieno"),
       {"amount"},
       0.52},
  };
  for (const ScoreCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto scored = score_document_match(c.line, c.document);
    // A pair that is no candidate is still a success holding nullopt, so this must pass for every
    // row.
    ASSERT_TRUE(scored.has_value()) << scored.error().message;
    // A scored pair carries at least its amount reason, so an empty list can stand for no
    // candidate.
    if (c.reasons.empty()) {
      EXPECT_FALSE(scored->has_value());
      continue;
    }
    ASSERT_TRUE(scored->has_value());
    EXPECT_EQ((*scored)->reasons, c.reasons);
    EXPECT_DOUBLE_EQ((*scored)->score, c.score);
  }
}

TEST(DocumentMatch, ShortPhonesNeverMatchAndLongTextsAreRefused) {
  DocumentFacts document = invoice(10'000);
  // Eight digits, one short of the nine compared, so the same digits in the description earn no
  // "phone" reason.
  document.phone = "12345678";
  const LineFacts line{.date = "2024-03-20", .description = "12345678", .amount = 10'000};
  const auto scored = score_document_match(line, document);
  ASSERT_TRUE(scored.has_value() && scored->has_value());
  EXPECT_EQ((*scored)->reasons, (std::vector<std::string>{"amount", "date"}));

  // One byte over the limit. The string is named because the facts only view it.
  const std::string long_text(65'537, 'a');
  const LineFacts too_long{.date = "2024-03-20", .description = long_text, .amount = 10'000};
  const auto refused = score_document_match(too_long, invoice(10'000));
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().message, "This description is too long. Shorten it and try again.");
}

}  // namespace
}  // namespace tavoro::db
