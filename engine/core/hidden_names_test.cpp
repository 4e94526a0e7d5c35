#include "core/hidden_names.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

#include "core/hidden_text.hpp"
#include "core/testing/name_forms.hpp"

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
      // A possessive's s is no letter of the name.
      {"Mwangi Hardware's van, Faraji Kiprono\u2019s advance",
       "Contact 3's van, Employee 1\u2019s advance"},
      // Other words that hold a name's letters are left alone.
      {"Annex of Faraji Kipronos", "Annex of Faraji Kipronos"},
      // A business's name without its trade words is found alone; a trade
      // word alone is not the business.
      {"Mwangi paid Hardware Traders", "Contact 3 paid Hardware Traders"},
      {"Paid for hardware", "Paid for hardware"},
      {"FARAJIKIPRONO", "Employee 1"},
      // A contact's single word is not the name, unless it is all the name
      // says without its trade words.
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
  EXPECT_TRUE(folded_words_hold_name(folded_words("Kiprono Motors's diesel"), "Kiprono Motors"));
  EXPECT_TRUE(folded_words_hold_name(words, "kiprono"));
  EXPECT_FALSE(folded_words_hold_name(words, "Kipro"));
  // A contact without a trade word may be a person: one of its words is it.
  EXPECT_TRUE(folded_words_hold_name(words, "Faraji Mwangi"));
  EXPECT_FALSE(folded_words_hold_name(words, "Mwangi Hardware Ltd"));
  EXPECT_FALSE(folded_words_hold_name(words, "Faraji Mwangi Traders"));
  EXPECT_FALSE(folded_words_hold_name(words, " . "));
  // Beyond ASCII, as the word list reads them.
  const std::string accented = folded_words("PAID MÜLLER, ZOË AND ANN");
  EXPECT_TRUE(folded_words_hold_name(accented, "Zoë Müller"));
  EXPECT_TRUE(folded_words_hold_name(accented, "Müller Zoë"));
  EXPECT_FALSE(folded_words_hold_name(accented, "Zoë Mülle Stores"));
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

// The names of the fixture, each under an alias of its own.
HiddenNames form_names(const std::vector<testing::FormSource>& sources) {
  HiddenNames names;
  for (std::size_t i = 0; i < sources.size(); ++i) {
    const testing::FormSource& source = sources[i];
    std::string alias = "Alias " + std::to_string(i);
    if (source.person) {
      names.add_person({source.name, source.surname, source.other_names}, std::move(alias));
    } else {
      names.add(source.name, std::move(alias));
    }
  }
  return names;
}

// How many generated forms a run reads: a sample here, more in the
// benchmark-style run (TAVORO_NAME_FORMS).
std::size_t forms_to_read(std::size_t sample) {
  const char* set = std::getenv("TAVORO_NAME_FORMS");
  return set == nullptr ? sample : static_cast<std::size_t>(std::strtoull(set, nullptr, 10));
}

// Every form the rules say hides a name, written into a narration, reads as
// the narration with an alias where the form stood: nothing of it is left.
TEST(HiddenNames, EveryGeneratedFormOfANameIsReplacedWhole) {
  const std::vector<testing::FormSource> sources = testing::form_sources();
  const HiddenNames names = form_names(sources);
  std::set<std::string> aliases;
  for (std::string_view alias : names.aliases()) aliases.emplace(alias);
  const std::size_t count = forms_to_read(4000);
  std::size_t failed = 0;
  testing::NameFormGenerator generator(20270103);
  for (std::size_t i = 0; i < count && failed < 20; ++i) {
    const testing::NameFormGenerator::Form form = generator.next(sources);
    const std::size_t at = form.text.find(form.written);
    const std::string before = form.text.substr(0, at);
    const std::string after = form.text.substr(at + form.written.size());
    const std::string shown = names.replaced(form.text);
    const bool whole =
        shown.size() > before.size() + after.size() && shown.starts_with(before) &&
        shown.ends_with(after) &&
        aliases.contains(shown.substr(before.size(), shown.size() - before.size() - after.size()));
    if (whole) continue;
    ++failed;
    ADD_FAILURE() << "form " << i << " of " << sources[form.source].name << ": \"" << form.text
                  << "\" reads \"" << shown << "\"";
  }
}

// Forms the generator once wrote that the matcher missed, kept as they were.
TEST(HiddenNames, FormsOnceMissedAreReplaced) {
  const HiddenNames names = form_names(testing::form_sources());
  const std::string_view texts[] = {
      "MPESA TO FARAJI JUMA KIPRONO 0711234567",
      "SALARY KIPRONO FARAJI JUMA",
      "Float to Faraji",
      "Advance to Kiprono",
      "MPESA TO AMANI HARDWARE",
      "PAYBILL 400200 AMANI HARDW",
      "RTGS AMANIHARDWARE LTD",
      "Paid Wanjiru Kamande",
      "Paid F. Kiprono",
      "MPESA TO JOHN NGANGA 0712345678",
      "MARY WANGOMBE",
      "Peter Ng'ang'a",
      "Jose\xCC\x81 Wambu\xCC\x88i",
      "\xEF\xBC\xA6\xEF\xBC\xA1\xEF\xBC\xB2\xEF\xBC\xA1\xEF\xBC\xAA\xEF\xBC\xA9 Juma",
      "I\xC5\x9EIK TRADING",
      // Cut and then joined to the next word, or cut after an apostrophe.
      "POS PURCHASE akinyi & AtieAchieng Jan",
      "EFT/KamanWANJIRU 0711234567",
      "Paid JOHN ng'ang', thanks",
  };
  for (std::string_view text : texts) {
    const std::string shown = names.replaced(text);
    EXPECT_NE(shown.find("Alias "), std::string::npos) << text;
    for (std::string_view word : {"FARAJI", "Faraji", "KIPRONO", "Kiprono", "JUMA", "Juma", "AMANI",
                                  "HARDW", "Kamande", "NGANGA", "Ng'ang'a", "WANGOMBE", "Wambu",
                                  "Jose", "I\xC5\x9EIK", "Atie", "Kaman", "ng'ang"}) {
      EXPECT_EQ(shown.find(word), std::string::npos) << text << " reads " << shown;
    }
  }
}

}  // namespace
}  // namespace tavoro::core

namespace tavoro::core {
namespace {

// One word of a person is the person, whichever part of the record holds it
// and whether the person is an employee or kept as a contact; a name run into
// a number is the name, and the number, whoever's, is hidden with every PIN,
// ID number and e-mail.
TEST(HiddenText, AnyOneNameOfAPersonAndEveryIdentifierIsHidden) {
  HiddenNames names;
  names.add_person({"Faraji Kiprono", "Kiprono", "Juma"}, "Employee 1");
  names.add_person({"Faraji", "Mwangi", "Juma Baraka"}, "Employee 2");
  names.add_person({"Baraka Odhiambo", "Odhiambo", "Otieno Baraka"}, "Employee 3");
  names.add_contact("J. Ng'ang'a", "Contact 1");
  names.add_contact("Peter Kamande", "Contact 2");
  names.add_contact("José Wanjiru", "Contact 3");
  names.add_contact("Amani Hardware Ltd", "Contact 4");
  struct Case {
    std::string_view text;
    std::string_view shown;
  };
  const Case cases[] = {
      {"Float to Faraji", "Float to Employee 1"},
      {"Advance to Juma", "Advance to Employee 1"},
      {"Float to Baraka", "Float to Employee 3"},
      {"Paid Baraka O.", "Paid Employee 3."},
      {"Paid J. Ng'ang'a", "Paid Contact 1"},
      {"Paid NGANGA", "Paid Contact 1"},
      {"Paid Kamande", "Paid Contact 2"},
      {"Paid José", "Paid Contact 3"},
      {"Paid JOSE", "Paid Contact 3"},
      {"FT/BARAKAODHIAMBO0712345678", "FT/Employee 3[hidden]"},
      {"KRA PIN A098765432B for Kiprono", "KRA PIN [hidden] for Employee 1"},
      {"PIN p051234567z", "PIN [hidden]"},
      {"Refund to baraka.home@mail.example", "Refund to [hidden]"},
      {"ID 23456789 of the driver", "ID [hidden] of the driver"},
      {"ID:1234567", "ID:[hidden]"},
      {"Paid 0711222333 and +254 711 222 333", "Paid [hidden] and [hidden]"},
      // A business is still found by its own words only, never by its trade.
      {"Hardware Ltd invoice", "Hardware Ltd invoice"},
      {"Amani Hardware paid", "Contact 4 paid"},
      // Amounts, dates and document numbers are no identifiers.
      {"Paid 1,250,000.00 on 2026-03-17", "Paid 1,250,000.00 on 2026-03-17"},
      {"INV-0002 and 12345.50", "INV-0002 and 12345.50"},
      {"INV20240001 and INV-20240002", "INV20240001 and INV-20240002"},
      {"e-1234567-abcd", "e-1234567-abcd"},
  };
  for (const Case& c : cases) EXPECT_EQ(shown_text(c.text, names), c.shown) << c.text;
}

}  // namespace
}  // namespace tavoro::core
