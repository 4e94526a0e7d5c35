// The commands as the shell serves them: every permitted `etims_*` command has
// a body, the argument records are read as the interface sends them, and every
// agent error reaches the interface as its payload.
#include "desktop/etims_station/etims_commands.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "desktop/etims_station/testing/station_fixture.hpp"
#include "desktop/lib/command_table.hpp"
#include "etims-agent/etims.hpp"

namespace tavoro::desktop::etims {
namespace {

using tavoro::etims::EtimsAgentError;
using testing::Answer;
using testing::StationFixture;

// Compares the served command names with the permitted ones, fixes the exact payload text of the
// agent errors, and calls commands to see which bodies they refuse. The first tests work on tables
// and values alone, while those on EtimsCommandBodies go through the station fixture's call and
// call_raw and look at the returned Answer. The fixture's device is not set up, so NOT_CONFIGURED
// from a command that takes arguments means its record was accepted and the command went on to the
// agent.
TEST(EtimsCommands, EveryEtimsCommandOfThePermissionListHasABody) {
  const auto names = etims_command_names();
  std::vector<std::string_view> permitted;
  for (std::string_view name : kHostCommandTable) {
    // The host table is filtered by prefix, so commands outside this family do not count in the
    // size comparison.
    if (name.starts_with("etims_")) permitted.push_back(name);
  }
  for (std::string_view name : permitted) {
    EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name << " has no body";
  }
  // The loop shows that every permitted name is served; equal sizes then rule out a served name
  // that is not permitted, provided neither list repeats a name.
  EXPECT_EQ(names.size(), permitted.size()) << "a body for a command no window may call";
}

TEST(EtimsCommands, EveryAgentErrorReachesTheInterfaceAsItsPayload) {
  const struct {
    EtimsAgentError error;
    std::string_view payload;
  } cases[] = {
      {EtimsAgentError::not_configured(),
       R"({"code":"NOT_CONFIGURED","message":"eTIMS is not set up on this device yet."})"},
      {EtimsAgentError::invalid_input("Choose a valid date."),
       R"({"code":"INVALID_INPUT","message":"Choose a valid date."})"},
      {EtimsAgentError::keychain_unavailable(),
       R"({"code":"KEYCHAIN_UNAVAILABLE","message":"The system keychain is not available. Unlock it and try again."})"},
      {EtimsAgentError::kra_rejected("KRA refused the receipt: bad PIN."),
       R"({"code":"KRA_REJECTED","message":"KRA refused the receipt: bad PIN."})"},
      {EtimsAgentError::kra_unavailable(),
       R"({"code":"KRA_UNAVAILABLE","message":"KRA's eTIMS is not answering right now. Your receipts are kept and sent automatically."})"},
      {EtimsAgentError::lease_offline(),
       R"({"code":"LEASE_OFFLINE","message":"Another device is issuing eTIMS receipts offline. Connect it to the internet so this device can issue."})"},
      {EtimsAgentError::offline_limit("Send the waiting receipts first."),
       R"({"code":"OFFLINE_LIMIT","message":"Send the waiting receipts first."})"},
      {EtimsAgentError::revoked(),
       R"({"code":"REVOKED","message":"This device was removed from the business's eTIMS device. Ask the owner to add it again."})"},
      {EtimsAgentError::ledger_unavailable(),
       R"({"code":"LEDGER_UNAVAILABLE","message":"Tavoro's eTIMS service is not reachable. Check the internet connection and try again."})"},
      {EtimsAgentError::disabled(),
       R"({"code":"DISABLED","message":"eTIMS on this device is switched off."})"},
      {EtimsAgentError::storage_error(),
       R"({"code":"STORAGE_ERROR","message":"The local eTIMS store could not be read or written."})"},
  };
  for (const auto& c : cases) {
    // The error is wrapped as a failed result, the same form in which a command body returns it.
    const CommandReply reply = etims_command_reply(std::unexpected(c.error));
    EXPECT_EQ(reply.kind, CommandReply::Kind::Failure);
    // The whole text is compared, so key order and punctuation are part of what the interface can
    // rely on.
    EXPECT_EQ(reply.body, c.payload);
  }
  // The keys are deliberately out of alphabetical order: parsing and writing the text again with
  // sorted keys would give {"a":2,"b":1} and fail.
  const CommandReply value = etims_command_reply(std::string(R"({"b":1,"a":2})"));
  EXPECT_EQ(value.kind, CommandReply::Kind::Json);
  EXPECT_EQ(value.body, R"({"b":1,"a":2})") << "the job's JSON unchanged";
}

class EtimsCommandBodies : public StationFixture {};

TEST_F(EtimsCommandBodies, ArgumentRecordsAreReadAsTheInterfaceSendsThem) {
  constexpr std::string_view kNotJson = "Send the eTIMS details as JSON.";
  constexpr std::string_view kUnreadable = "Check the eTIMS details and try again.";
  // Each row is refused for its form alone. The code is the same for all of them, so the message
  // is what tells a raw body from an unreadable one and the eTIMS wording from the station's.
  const struct {
    std::string_view command;
    std::optional<std::string_view> body;  // none: a raw body
    std::string_view message;
  } refused[] = {
      {"etims_lease", std::nullopt, kNotJson},
      {"etims_station_proof", std::nullopt, "Send station details as JSON."},
      {"etims_station_proof", "{}", "Check the station request."},
      {"etims_station_proof", R"({"bookId":"book-1","purpose":null})",
       "Check the station request."},
      {"etims_cloud_issue", R"({"bookId":"book-1","docId":"doc-1","ticket":"t","Ticket":"t"})",
       "Check the station request."},
      {"etims_cloud_receipt", R"({"ref":"cloud_0123456789abcdef0123456789abcdef01234567","x":1})",
       "Check the station request."},
      {"etims_lease", "{}", kUnreadable},
      {"etims_lease", R"({"take":"true"})", kUnreadable},
      {"etims_lease", R"({"take":null})", kUnreadable},
      {"etims_revoke_till", R"("inst-1")", kUnreadable},
      {"etims_revoke_till", "17", kUnreadable},
      {"etims_revoke_till", "null", kUnreadable},
      {"etims_setup", R"({"apiBase":"https://x","environment":"sandbox","tin":"P051234567X",
                          "bhfId":0,"serial":"SN-1","deviceName":"Till","phone":"254712345678"})",
       kUnreadable},
      {"etims_journal", R"({"limit":"10"})", kUnreadable},
      {"etims_journal", R"({"limit":1.5})", kUnreadable},
      {"etims_import_paypoint",
       R"({"consent":"true","apiBase":"https://x","deviceName":"Till","phone":"254712345678"})",
       kUnreadable},
  };
  for (const auto& c : refused) {
    // A row without a body goes the raw way. ArgumentRecord::read refuses it on the raw flag,
    // whatever the bytes are.
    const Answer answer = c.body ? call(c.command, *c.body) : call_raw(c.command, "\x01\x02");
    EXPECT_EQ(answer.code(), "INVALID_INPUT") << c.command << " " << c.body.value_or("raw");
    EXPECT_EQ(answer.message(), c.message) << c.command << " " << c.body.value_or("raw");
  }
  // Has to stay between the refused rows and the calls below: those get past their arguments, and
  // after them a started worker would say nothing about the refusals.
  EXPECT_FALSE(state().worker_started()) << "no job ran for a body that does not read";

  // Commands without an argument never read the body; extra keys and nulls are absences.
  EXPECT_TRUE(call_raw("etims_status", "\x01").ok);
  // The same null body is refused for etims_revoke_till above, which reads a record; etims_status
  // reads none.
  EXPECT_TRUE(call("etims_status", "null").ok);
  EXPECT_EQ(call("etims_journal", R"({"limit":null,"before":null,"extra":true})").code(),
            "NOT_CONFIGURED");
  // Here take is a JSON boolean; the string "true" was refused above, as no kind is converted to
  // another.
  EXPECT_EQ(call("etims_lease", R"({"take":true,"extra":1})").code(), "NOT_CONFIGURED");
  // The two literals join into one body, {"ref":"cloud_...","x":1}, the same one
  // etims_cloud_receipt refuses above for its extra key. Only the unreadable message is ruled out,
  // since the command may still fail for another reason.
  EXPECT_NE(call("etims_receipt", R"({"ref":"cloud_0123456789abcdef0123456789abcdef01234567",)"
                                  R"("x":1})")
                .message(),
            kUnreadable)
      << "a local book's record reads past a key it does not list";
}

TEST_F(EtimsCommandBodies, AnErrorPayloadPutsTheCodeFirst) {
  const Answer answer = call("etims_tills");
  // Comparing the raw text shows the order of the keys, which reading the code and message
  // separately would not.
  EXPECT_EQ(answer.text,
            R"({"code":"NOT_CONFIGURED","message":"eTIMS is not set up on this device yet."})");
}

}  // namespace
}  // namespace tavoro::desktop::etims
