#include "ext/copy/copy_terms.hpp"

#include <gtest/gtest.h>

namespace tavoro::ext {
namespace {

using Words = std::vector<std::string>;

TEST(CopyTerms, WordsAreLowerCasedRunsOfLettersDigitsAndHyphens) {
  struct Case {
    std::string_view text;
    Words words;
  };
  const Case cases[] = {
      {"Price: TBD.", {"price", "tbd"}},
      {"b a b", {"b", "a", "b"}},
      {"", {}},
      {" .,;!? ", {}},
      {"don't", {"don", "t"}},
      {"don\u2019t", {"don", "t"}},
      {"tbd-later", {"tbd-later"}},
      {"tbd\u2014later", {"tbd", "later"}},  // em dash
      {"a\u2010b\u2212c", {"a", "b", "c"}},  // hyphen U+2010, minus sign
      {"Straße Ünïcode", {"straße", "ünïcode"}},
      {"МОСКВА", {"москва"}},
      {"x\u00B2 \u00BD \u0661\u0662", {"x\u00B2", "\u00BD", "\u0661\u0662"}},  // No, No, Nd
      {"\u2167th", {"\u2177th"}},  // Roman numeral eight (Nl) lower-cases to its small form
      {"e\u0301x", {"e", "x"}},    // a separate combining accent ends the word
      {"a$b+c", {"a", "b", "c"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(copy_words(c.text), c.words) << c.text;
  }
}

TEST(CopyTerms, LowerCasingIsUnicodesFullDefaultMappingWithFinalSigma) {
  struct Case {
    std::string_view text;
    Words words;
  };
  const Case cases[] = {
      // Capital I with dot above becomes i and a combining dot, which is no letter.
      {"\u0130STANBUL", {"i", "stanbul"}},
      {"\u039F\u0394\u039F\u03A3", {"\u03BF\u03B4\u03BF\u03C2"}},  // ΟΔΟΣ: final at the end
      {"\u03A3\u039F\u03A6\u039F\u03A3 X", {"\u03C3\u03BF\u03C6\u03BF\u03C2", "x"}},
      {"\u039F\u03A3.", {"\u03BF\u03C2"}},                  // followed by a separator
      {"\u03A3", {"\u03C3"}},                               // no cased letter before
      {"\u039F\u03A3'\u03A3", {"\u03BF\u03C3", "\u03C2"}},  // the apostrophe is case-ignorable
  };
  for (const Case& c : cases) {
    EXPECT_EQ(copy_words(c.text), c.words) << c.text;
  }
}

TEST(CopyTerms, OneWordTermsMatchWholeWordsAndOthersAnyRunOfBytes) {
  struct Case {
    std::string_view text;
    std::string_view term;
    bool matches;
  };
  const Case cases[] = {
      {"Price: TBD.", "tbd", true},
      {"(Tbd)", "tbd", true},
      {"tbd", "tbd", true},
      {"tbdx", "tbd", false},
      {"xtbd", "tbd", false},
      {"tbd-later", "tbd", false},
      {"tbd\u2014later", "tbd", true},
      {"tbd\u00E9", "tbd", false},
      {"TBD", "TBD", false},  // terms are never lower-cased
      {"Built with GPT-4o", "gpt-", true},
      {"MyGPT-bot", "gpt-", true},
      {"GPT 4", "gpt-", false},
      {"Rest assured, all is well", "rest assured", true},
      {"interest assuredly", "rest assured", true},  // inside words too
      {"--", "-", true},
      {"...", "tbd", false},
      {"", "tbd", false},
      {"anything", "", false},
      {"", "", false},
      {"\u039F\u0394\u039F\u03A3", "\u03BF\u03B4\u03BF\u03C2", true},
      {"\u0130", "i", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(copy_term_matches(c.text, c.term), c.matches) << c.text << " / " << c.term;
  }
}

TEST(CopyTerms, TheFoundTermIsTheOnePassed) {
  EXPECT_EQ(copy_term_found("Powered by GPT-4", "gpt-"), "gpt-");
  EXPECT_EQ(copy_term_found("TBD", "tbd"), "tbd");
  EXPECT_EQ(copy_term_found("done", "tbd"), std::nullopt);
}

}  // namespace
}  // namespace tavoro::ext
