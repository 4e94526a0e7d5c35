/*
 * Pins the code and the wording of engine errors, because the interface branches on the code and
 * shows the sentence. Table tests check many constructors for their code, while single checks
 * compare a message or a whole EngineError through its defaulted equality. The tests share no
 * state, so they can run in any order.
 */
#include "core/error.hpp"

#include <gtest/gtest.h>

namespace tavoro::core {
namespace {

TEST(EngineErrors, SqliteFailuresMapOntoThreeCodesWithoutSqliteText) {
  struct Case {
    int extended;
    const char* code;
  };
  // SQLite keeps the primary code in the low byte of an extended one: 1811 is 7 x 256 + 19 and
  // 2067 is 8 x 256 + 19. Both reduce to 19, so a mapping by primary code alone would lose
  // RECORD_KEPT.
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
  // The two codes share one sentence, so a caller can tell a kept record from a broken constraint
  // by the code alone.
  EXPECT_EQ(sqlite_error(1811).message, sqlite_error(2067).message);
}

TEST(EngineErrors, FixedSentencesKeepTheirPunctuation) {
  EXPECT_EQ(forbidden().message, "This request is not available remotely");
  EXPECT_EQ(invalid_database().message, "This file does not hold Tavoro books");
  EXPECT_EQ(till_locked(), (EngineError{"TILL_LOCKED", "Enter your PIN to use the till."}));
  EXPECT_EQ(module_off("Branches and projects").message,
            "Switch on Branches and projects in Settings to make changes");
  // Commas, ampersands and brackets in a label must reach the sentence unchanged.
  EXPECT_EQ(module_off("Leave, time & shifts (beta)").message,
            "Switch on Leave, time & shifts (beta) in Settings to make changes");
  // The sentence names the labels in the reverse of argument order. Both are string views, so
  // swapping them would still compile.
  EXPECT_EQ(module_dependency("Sales", "Point of sale").message,
            "Switch off Point of sale before switching off Sales");
  EXPECT_EQ(export_limit(50), (EngineError{"EXPORT_LIMIT",
                                           "You've reached today's 50 exports. More are available "
                                           "tomorrow."}));
}

// Each constructor owns one code; a sentence the raiser gives is kept as given.
TEST(EngineErrors, EachConstructorCarriesItsOwnCode) {
  struct Case {
    EngineError error;
    const char* code;
  };
  // Different constructors may share a code, as fields_error and invalid_request do; their
  // sentences tell them apart.
  const Case cases[] = {
      {storage_error(), "STORAGE_ERROR"},       {invalid_database(), "INVALID_DATABASE"},
      {approval_conflict(), "CONFLICT"},        {constraint_failed(), "CONSTRAINT"},
      {fields_error(), "INVALID_INPUT"},        {invalid_request(), "INVALID_INPUT"},
      {assistant_switched_off(), "MODULE_OFF"}, {unsafe_amount(), "INVALID_AMOUNT"},
      {no_permission("n"), "NO_PERMISSION"},    {out_of_coverage("n"), "OUT_OF_COVERAGE"},
      {period_locked("n"), "PERIOD_LOCKED"},    {internal_error("n"), "INTERNAL"},
      {invalid_backup(), "INVALID_BACKUP"},     {wrong_secret(), "WRONG_SECRET"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.error.code, c.code) << c.error.message;
    EXPECT_FALSE(c.error.message.empty()) << c.code;
  }
  EXPECT_EQ(internal_error("A branch check row names no known check.").message,
            "A branch check row names no known check.");
  EXPECT_EQ(fields_error().message, kCheckFields);
  EXPECT_EQ(invalid_request().message, "Invalid database request");
}

TEST(EngineErrors, PayrollKindReportsInvalidAmountWhateverTheCoreCode) {
  const EngineError rule = unbalanced("Debits and credits differ by 5");
  EXPECT_EQ(error_code(rule), "UNBALANCED");
  // Wrapping drops UNBALANCED and keeps the cause's sentence, so the user still reads what went
  // wrong.
  const EngineError wrapped = payroll_core_error(rule);
  EXPECT_EQ(error_code(wrapped), "INVALID_AMOUNT");
  EXPECT_EQ(error_message(wrapped), "Debits and credits differ by 5");
  EXPECT_EQ(error_code(invalid_payroll_input("Choose a pay date")), "INVALID_PAYROLL_INPUT");
}

TEST(EngineErrors, TextLengthLimitIsInclusive) {
  EXPECT_TRUE(check_text_length(256, 256));
  const auto over = check_text_length(257, 256);
  // Stops the test here if the check passed, since error() on a result that holds no error is
  // undefined.
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error(),
            (EngineError{"INVALID_INPUT", "This text is too long. Shorten it and try again."}));
}

}  // namespace
}  // namespace tavoro::core
