#include "core/hidden_names.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "core/hidden_text.hpp"

namespace tavoro::core {
namespace {

HiddenNames book_names() {
  HiddenNames names;
  // Longest first, as the read projection adds them.
  names.add("Mwangi Hardware Ltd", "Contact 2");
  names.add("Faraji Kiprono", "Employee 1");
  names.add("Mwangi Hardware", "Contact 3");
  names.add("Duka \"Bora\"", "Contact 4");
  names.add("Zoë Müller", "Contact 5");
  names.add("Ann", "Contact 6");
  return names;
}

// Every way the bank lines, M-PESA messages and typists of the corpus write a
// name, and the near misses that are other words.
TEST(HiddenNames, ANameIsReplacedHoweverItIsWritten) {
  struct Case {
    std::string_view text;
    std::string_view shown;
  };
  const Case cases[] = {
      {"Float to Faraji Kiprono", "Float to Employee 1"},
      {"FLOAT TO FARAJI KIPRONO", "FLOAT TO Employee 1"},
      {"float to faraji kiprono", "float to Employee 1"},
      {"Float to Kiprono Faraji", "Float to Employee 1"},
      {"Float to KIPRONO, FARAJI.", "Float to Employee 1."},
      {"Float to Faraji  Kiprono", "Float to Employee 1"},
      {"Float to Faraji\tKiprono", "Float to Employee 1"},
      {"Float to Faraji-Kiprono/Jan", "Float to Employee 1/Jan"},
      {"MPESA TO MWANGI HARDWARE 0722", "MPESA TO Contact 3 0722"},
      {"MWANGI HARDWARE LTD", "Contact 2"},
      {"mwangi_hardware", "Contact 3"},
      {"Paid Duka \"Bora\" twice", "Paid Contact 4 twice"},
      {"PAID DUKA BORA", "PAID Contact 4"},
      {"ZOË MÜLLER", "Contact 5"},
      {"Ann and ANN, ann.", "Contact 6 and Contact 6, Contact 6."},
      // Other words that hold a name's letters are left alone.
      {"Annex of Faraji Kipronos", "Annex of Faraji Kipronos"},
      {"Mwangi paid Hardware Traders", "Mwangi paid Hardware Traders"},
      {"FARAJIKIPRONO", "FARAJIKIPRONO"},
      {"Kiprono", "Kiprono"},
      {"", ""},
  };
  const HiddenNames names = book_names();
  for (const Case& c : cases) EXPECT_EQ(names.replaced(c.text), c.shown) << c.text;
}

TEST(HiddenNames, TheNameOfMoreWordsIsTakenWhereTwoStartAtOneWord) {
  HiddenNames names;
  names.add("Ann", "A");
  names.add("Ann Mary", "B");
  EXPECT_EQ(names.replaced("Ann Mary paid Ann, and Mary Ann"), "B paid A, and B");
  // A name without a word names nothing.
  HiddenNames marks;
  marks.add("--", "C");
  EXPECT_TRUE(marks.empty());
  EXPECT_EQ(marks.replaced("-- x --"), "-- x --");
}

TEST(HiddenNames, FoldedWordsHoldANameInEitherOrder) {
  const std::string words = folded_words("MPESA TO KIPRONO,  FARAJI 0722-000");
  EXPECT_EQ(words, " mpesa to kiprono faraji 0722 000 ");
  EXPECT_TRUE(folded_words_hold_name(words, "Faraji Kiprono"));
  EXPECT_TRUE(folded_words_hold_name(words, "kiprono"));
  EXPECT_FALSE(folded_words_hold_name(words, "Kipro"));
  EXPECT_FALSE(folded_words_hold_name(words, "Faraji Mwangi"));
  EXPECT_FALSE(folded_words_hold_name(words, " . "));
  // Beyond ASCII, as the word list reads them.
  const std::string accented = folded_words("PAID MÜLLER, ZOË AND ANN");
  EXPECT_TRUE(folded_words_hold_name(accented, "Zoë Müller"));
  EXPECT_TRUE(folded_words_hold_name(accented, "Müller Zoë"));
  EXPECT_FALSE(folded_words_hold_name(accented, "Zoë Mülle"));
  EXPECT_TRUE(folded_words_hold_name(accented, "Paid Müller, Zoë"));
  EXPECT_TRUE(folded_words_hold_name(accented, "ann and zoë"));
  EXPECT_TRUE(folded_words_hold_name(accented, "ANN"));
}

TEST(HiddenText, PhoneNumbersAreHiddenBeforeNames) {
  const HiddenNames names = book_names();
  EXPECT_EQ(shown_text("Float to Faraji Kiprono 0711 234 567", names),
            "Float to Employee 1 [hidden]");
  EXPECT_EQ(shown_text("+254 712 345 678 paid", names), "[hidden] paid");
  // Too few digits for a number: the text is kept whole.
  EXPECT_EQ(hide_phone_numbers("INV-00012 07112"), "INV-00012 07112");
}

// A search that holds no mark beside an alias's first or last letter, and is
// no part of one, is found in a shown text only where the written text holds
// it: the written text may be tested first.
TEST(HiddenText, ASearchReachesAnAliasOnlyWithinItOrByAMarkBesideIt) {
  struct Case {
    std::string_view search;
    bool reaches;
  };
  const Case cases[] = {
      {"site", false},   {"Delivery to site", false},
      {"07112", false},  {"Amani Traders", false},
      {"Contact", true}, {"tact 4", true},
      {"to C", true},    {"to c", true},
      {"4 paid", true},  {"hidden", true},
      {"x [", true},     {"Float\to", false},
  };
  const HiddenNames names = book_names();
  for (const Case& c : cases) {
    EXPECT_EQ(search_may_reach_replacements(c.search, names), c.reaches) << c.search;
  }
  // Where it does not, every text that shows it holds it as written.
  const std::string_view texts[] = {"Site visit, Faraji Kiprono", "Delivery to site Ann",
                                    "FLOAT TO KIPRONO FARAJI 0711234567"};
  for (const Case& c : cases) {
    if (c.reaches) continue;
    for (std::string_view text : texts) {
      if (shown_text(text, names).find(c.search) == std::string::npos) continue;
      EXPECT_NE(text.find(c.search), std::string_view::npos) << c.search << " in " << text;
    }
  }
}

TEST(HiddenNames, ANamesOwnMarksGoWithItOnlyWhereTheyStandApart) {
  HiddenNames names;
  names.add("\"Bora\"", "B");
  EXPECT_EQ(names.replaced("Paid \"Bora\", twice"), "Paid B, twice");
  EXPECT_EQ(names.replaced("x\"Bora\"y"), "x\"B\"y");
}

}  // namespace
}  // namespace tavoro::core
