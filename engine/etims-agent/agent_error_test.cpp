/*
 * Pins the code, the sentence and the JSON form of each error kind. The first test builds one
 * error per factory and compares the code, the message and the payload with literal texts, so a
 * table row out of place shows up as a mismatch. The other two check that the code is independent
 * of the carried sentence and that the written reply has the code first and its quotes escaped.
 * Each test builds its own errors, so they can run in any order.
 */
#include "etims-agent/agent_error.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace tavoro::etims {
namespace {

TEST(AgentErrors, EachKindHasItsCodeAndSentence) {
  struct Case {
    EtimsAgentError error;
    const char* code;
    const char* message;
  };
  const Case cases[] = {
      {EtimsAgentError::not_configured(), "NOT_CONFIGURED",
       "eTIMS is not set up on this device yet."},
      {EtimsAgentError::invalid_input("Unknown eTIMS environment."), "INVALID_INPUT",
       "Unknown eTIMS environment."},
      {EtimsAgentError::keychain_unavailable(), "KEYCHAIN_UNAVAILABLE",
       "The system keychain is not available. Unlock it and try again."},
      {EtimsAgentError::kra_rejected("KRA refused the item."), "KRA_REJECTED",
       "KRA refused the item."},
      {EtimsAgentError::kra_unavailable(), "KRA_UNAVAILABLE",
       "KRA's eTIMS is not answering right now. Your receipts are kept and sent automatically."},
      {EtimsAgentError::lease_offline(), "LEASE_OFFLINE",
       "Another device is issuing eTIMS receipts offline. Connect it to the internet so this "
       "device can issue."},
      {EtimsAgentError::offline_limit("Connect to the internet: the offline limit is reached."),
       "OFFLINE_LIMIT", "Connect to the internet: the offline limit is reached."},
      {EtimsAgentError::revoked(), "REVOKED",
       "This device was removed from the business's eTIMS device. Ask the owner to add it again."},
      {EtimsAgentError::ledger_unavailable(), "LEDGER_UNAVAILABLE",
       "Tavoro's eTIMS service is not reachable. Check the internet connection and try again."},
      {EtimsAgentError::disabled(), "DISABLED", "eTIMS on this device is switched off."},
      {EtimsAgentError::storage_error(), "STORAGE_ERROR",
       "The local eTIMS store could not be read or written."},
  };
  // A set drops duplicates, so its size reaches kEtimsAgentErrorCodes only if the cases cover that
  // many different codes.
  std::set<std::string> codes;
  for (const Case& c : cases) {
    EXPECT_EQ(etims_agent_error_code(c.error), c.code);
    EXPECT_EQ(etims_agent_error_message(c.error), c.message);
    // The parentheses keep the braced payload one macro argument; without them the preprocessor
    // would split it at the comma.
    EXPECT_EQ(agent_error_payload(c.error), (ErrorPayload{c.code, c.message}));
    codes.insert(c.code);
  }
  EXPECT_EQ(codes.size(), kEtimsAgentErrorCodes);
}

TEST(AgentErrors, TheCodeNeverFollowsTheMessage) {
  const auto first = EtimsAgentError::invalid_input("One sentence.");
  const auto second = EtimsAgentError::invalid_input("Another sentence.");
  EXPECT_EQ(etims_agent_error_code(first), etims_agent_error_code(second));
  // Equality also compares the carried sentence, so two errors of one kind can differ.
  EXPECT_NE(first, second);
}

TEST(AgentErrors, ThePayloadIsWrittenCodeFirst) {
  const ErrorPayload payload =
      agent_error_payload(EtimsAgentError::invalid_input("Check the \"ref\" and try again."));
  // In the raw string the backslashes are part of the expected text: the quotes around ref must
  // come out escaped.
  EXPECT_EQ(write_error_payload(payload),
            R"({"code":"INVALID_INPUT","message":"Check the \"ref\" and try again."})");
  EXPECT_EQ(
      write_error_payload(agent_error_payload(EtimsAgentError::storage_error())),
      R"({"code":"STORAGE_ERROR","message":"The local eTIMS store could not be read or written."})");
}

}  // namespace
}  // namespace tavoro::etims
