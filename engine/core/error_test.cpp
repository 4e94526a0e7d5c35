#include "core/error.hpp"

#include <gtest/gtest.h>

namespace tavoro::core {
namespace {

TEST(EngineErrors, SqliteFailuresMapOntoThreeCodesWithoutSqliteText) {
  struct Case {
    int extended;
    const char* code;
  };
  const Case cases[] = {
      {1811, "RECORD_KEPT"},   // trigger RAISE
      {2067, "CONSTRAINT"},    // unique
      {1555, "CONSTRAINT"},    // primary key
      {787, "CONSTRAINT"},     // foreign key
      {19, "CONSTRAINT"},      // plain constraint
      {5, "STORAGE_ERROR"},    // busy
      {10, "STORAGE_ERROR"},   // I/O
      {11, "STORAGE_ERROR"},   // corrupt
      {100, "STORAGE_ERROR"},  // a row where none was expected
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sqlite_error(c.extended).code, c.code) << c.extended;
  }
  EXPECT_EQ(sqlite_error(1811).message, sqlite_error(2067).message);
}

TEST(EngineErrors, FixedSentencesKeepTheirPunctuation) {
  EXPECT_EQ(fixed_error(FixedError::Forbidden).message, "This request is not available remotely");
  EXPECT_EQ(fixed_error(FixedError::InvalidDatabase).message,
            "This file does not hold Tavoro books");
  EXPECT_EQ(fixed_error(FixedError::TillLocked),
            (EngineError{"TILL_LOCKED", "Enter your PIN to use the till."}));
  EXPECT_EQ(module_off("Branches and projects").message,
            "Switch on Branches and projects in Settings to make changes");
  EXPECT_EQ(module_off("Leave, time & shifts (beta)").message,
            "Switch on Leave, time & shifts (beta) in Settings to make changes");
  EXPECT_EQ(module_dependency("Sales", "Point of sale").message,
            "Switch off Point of sale before switching off Sales");
}

TEST(EngineErrors, PayrollKindReportsInvalidAmountWhateverTheCoreCode) {
  const CoreError unbalanced = ledger_rule("UNBALANCED", "Debits and credits differ by 5");
  EXPECT_EQ(error_code(unbalanced), "UNBALANCED");
  const EngineError wrapped = payroll_core_error(unbalanced);
  EXPECT_EQ(error_code(wrapped), "INVALID_AMOUNT");
  EXPECT_EQ(error_message(wrapped), "Debits and credits differ by 5");
  EXPECT_EQ(error_code(invalid_payroll_input("Choose a pay date")), "INVALID_PAYROLL_INPUT");
}

TEST(EngineErrors, TextLengthLimitIsInclusive) {
  EXPECT_TRUE(check_text_length(256, 256));
  const auto over = check_text_length(257, 256);
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error(),
            (EngineError{"INVALID_INPUT", "This text is too long. Shorten it and try again."}));
}

}  // namespace
}  // namespace tavoro::core
