/*
 * Reads the interface's currency table as plain text and compares the exponent and symbol listed
 * for a code with what the core currency functions return for it. It scans for fixed markers
 * rather than parsing TypeScript, so the check depends on the layout of that source file.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "core/money_text.hpp"
#include "core/testing/source_dir.hpp"

namespace tavoro::db {
namespace {

// The books write amounts (bank files, the iTax worksheet, every paper) with
// the digits and symbol the interface shows them with: the two tables must not
// drift apart.
TEST(CurrencyExponent, AgreesWithTheInterfaceTable) {
  const std::string path =
      std::string(test_paths::source_dir()) + "/apps/web/src/packs/currencies.ts";
  std::ifstream in(path);
  ASSERT_TRUE(in) << path;
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::size_t known = 0;
  constexpr std::string_view kCode = "{ code: \"";
  constexpr std::string_view kExponent = "exponent: ";
  for (std::size_t at = text.find(kCode); at != std::string::npos; at = text.find(kCode, at + 1)) {
    const std::size_t code_start = at + kCode.size();
    const std::string code = text.substr(code_start, text.find('"', code_start) - code_start);
    const std::size_t digits = text.find(kExponent, code_start) + kExponent.size();
    // std::stoi stops at the first character that is not a digit, so the rest of the file behind
    // the number does no harm.
    const int exponent = std::stoi(text.substr(digits));
    EXPECT_EQ(int{core::currency_exponent(code)}, exponent) << code;
    constexpr std::string_view kSymbol = "symbol: \"";
    const std::size_t symbol_start = text.find(kSymbol, code_start) + kSymbol.size();
    EXPECT_EQ(core::currency_style(code).symbol,
              text.substr(symbol_start, text.find('"', symbol_start) - symbol_start))
        << code;
    ++known;
  }
  // Without this floor a changed marker would match nothing and the test would pass having
  // compared no currency.
  EXPECT_GE(known, 4u);
  EXPECT_NE(text.find("{ code, exponent: 2, symbol: code }"), std::string::npos)
      << "an unknown code is shown with two decimals";
  EXPECT_EQ(core::currency_exponent("XAU"), 2);
  EXPECT_EQ(core::currency_style("XAU").symbol, "XAU");
}

}  // namespace
}  // namespace tavoro::db
