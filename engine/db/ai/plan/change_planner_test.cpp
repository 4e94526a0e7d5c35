/*
 * Runs check_propose_sizes over a table of proposals and compares the refusal text. Each case
 * starts from defaults that pass and names only what it changes, so a refusal can be traced to
 * those fields. Cases that break two limits at once fix the order of the checks.
 */
#include "db/ai/plan/change_planner.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tavoro::db {
namespace {

struct SizeCase {
  std::string_view name;
  std::size_t messages = 0;
  std::size_t message_chars = 1;
  std::string call_id = "call-1";
  std::string title = "Pay the rent";
  std::optional<std::string> thread_id = std::nullopt;
  std::size_t operations = 1;
  // The whole text "CODE: message" is compared, so a changed code or wording fails the case as
  // well.
  std::string_view refusal = "";  // empty when the proposal passes
};

constexpr std::string_view kLength = "INVALID_INPUT: Enter a value within the allowed length.";
constexpr std::string_view kMessages =
    "TOO_LARGE: Use at most 32 recent typed messages, each up to 8,000 characters.";

TEST(ProposeLimits, MessagesThenTextsThenTheNumberOfOperations) {
  // The first case sits on the limits themselves and must pass; the refused counts and lengths are
  // one beyond, such as 33 messages, 8,001 characters or 257 bytes of title.
  const SizeCase kCases[] = {
      {.name = "at every limit",
       .messages = 32,
       .message_chars = 8'000,
       .call_id = std::string(256, 'c'),
       .thread_id = "t-1",
       .operations = 50},
      {.name = "a 33rd message", .messages = 33, .refusal = kMessages},
      {.name = "a long message", .messages = 1, .message_chars = 8'001, .refusal = kMessages},
      {.name = "messages before texts", .messages = 33, .call_id = " ", .refusal = kMessages},
      {.name = "blank call id", .call_id = " \t", .refusal = kLength},
      {.name = "long title", .title = std::string(257, 't'), .refusal = kLength},
      {.name = "blank thread", .thread_id = "", .refusal = kLength},
      {.name = "texts before operations", .title = "", .operations = 0, .refusal = kLength},
      {.name = "no operation",
       .operations = 0,
       .refusal = "TOO_LARGE: Propose between 1 and 50 operations."},
      {.name = "51 operations",
       .operations = 51,
       .refusal = "TOO_LARGE: Propose between 1 and 50 operations."},
  };
  for (const SizeCase& c : kCases) {
    // Characters, not bytes: each "é" is two bytes and one character.
    std::string message;
    // At the limit this builds 16,000 bytes for 8,000 characters, so a check that counted bytes
    // would refuse the first case.
    for (std::size_t i = 0; i < c.message_chars; ++i) message += "\xC3\xA9";
    const std::vector<std::string> messages(c.messages, message);
    // Absent in every case, so the turn id's length check is passed over.
    const std::optional<std::string> turn;
    const auto checked =
        check_propose_sizes({c.call_id, c.title, c.thread_id, turn, c.operations, messages});
    EXPECT_EQ(checked ? "" : checked.error().code + ": " + checked.error().message, c.refusal)
        << c.name;
  }
}

}  // namespace
}  // namespace tavoro::db
