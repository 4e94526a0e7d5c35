/*
 * Checks staff PINs from the hash up to the saved row: the hash against a value computed
 * elsewhere, then the rules for saving and listing people, then the wrong-PIN guard. Saves and
 * lists go through the engine's methods, while the guard tests call verify_staff_pin directly and
 * read the stored counters with SQL. Time is set by hand through host->now, so the edges of a lock
 * can be tested to the millisecond. Within a test the steps build on each other, since counters
 * and saved people carry over from one call to the next.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "db/base/write_transaction.hpp"
#include "db/pos/pins/pin_hash.hpp"
#include "db/pos/pos.hpp"
#include "db/pos/testing/till_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;
using test_support::kCashierPin;
using test_support::kManagerPin;

// The salt is the first 16 bytes of SHA-256("salt-id-1|s-1"), 823247d3a4140e5a
// f97e516027e73086; computed independently with the reference tool:
//   salt=$(printf 'salt-id-1|s-1' | openssl dgst -sha256 -binary | head -c 16)
//   printf '%s' 482913 | argon2 "$salt" -id -v 13 -t 2 -k 19456 -p 1 -l 32 -e
constexpr std::string_view kGoldenHash =
    "$argon2id$v=19$m=19456,t=2,p=1$gjJH06QUDlr5flFgJ+cwhg$"
    "QE13ohLx+OxO1FzXcXA4ll2L7r9kt9AZ4P+SAbacSkM";

// Pins the exact stored text. A change to the salt source, the parameters or the encoding shows up
// here, even if hashing and matching still agree with each other.
TEST(PinHash, MatchesAnIndependentArgon2idAndChecksInConstantForm) {
  const std::string hash = hash_staff_pin("482913", "salt-id-1", "s-1");
  EXPECT_EQ(hash, kGoldenHash);
  EXPECT_EQ(hash.size(), 97u);
  EXPECT_EQ(match_staff_pin("482913", kGoldenHash), PinMatch::Match);
  EXPECT_EQ(match_staff_pin("482914", kGoldenHash), PinMatch::NoMatch);
  // Another person with the same PIN and fresh id gets another salt.
  EXPECT_NE(hash_staff_pin("482913", "salt-id-1", "s-2"), hash);

  // What a stored string asks for that this engine will not run is a wrong
  // PIN; a string that is no PHC form at all is damage.
  const std::string salt_and_hash =
      "$gjJH06QUDlr5flFgJ+cwhg$QE13ohLx+OxO1FzXcXA4ll2L7r9kt9AZ4P+SAbacSkM";
  // Each of these parses but is not run: another algorithm, version 16 instead of 19, and
  // 4,194,304 KiB (4 GiB), where the limit is 262,144 KiB (256 MiB).
  for (const std::string& unusable : {"$argon2i$v=19$m=19456,t=2,p=1" + salt_and_hash,
                                      "$argon2id$v=16$m=19456,t=2,p=1" + salt_and_hash,
                                      "$argon2id$v=19$m=4194304,t=2,p=1" + salt_and_hash}) {
    EXPECT_EQ(match_staff_pin("482913", unusable), PinMatch::NoMatch) << unusable;
  }
  // Each of these fails to parse at a different place: three '$' parts instead of six, two cost
  // fields instead of three, and a salt that is not base64.
  for (const std::string& damaged :
       {std::string("$argon2id$garbage"), "$argon2id$v=19$m=19456,t=2" + salt_and_hash,
        std::string("$argon2id$v=19$m=19456,t=2,p=1$!!$QE13")}) {
    EXPECT_EQ(match_staff_pin("482913", damaged), std::unexpected(core::storage_error()))
        << damaged;
  }
}

class StaffPinsTest : public test_support::TillTest {
 public:
  Json person(std::string_view id, std::string_view name, std::string_view role,
              std::string_view pin) {
    return Json{{"id", id}, {"name", name}, {"tillRole", role}, {"pin", pin}};
  }
  // Calls the check outside any write and reduces the result to "ok" or the error code, so guard
  // tests can compare short words.
  std::string verify(std::string_view staff_id, std::string_view pin) {
    const auto checked = verify_staff_pin(
        *ctx, PinProof{.staff_id = std::string(staff_id), .pin = std::string(pin)});
    return checked ? "ok" : checked.error().code;
  }
};

TEST_F(StaffPinsTest, NewPinsFollowTheRules) {
  // The first manager is saved without a proof, as no manager exists yet. Later saves need one.
  ASSERT_EQ(save_pin(person("m1", "Wambui", "manager", kManagerPin)), "answered");
  struct Case {
    std::string_view role;
    std::string_view pin;
    std::string_view answer;
  };
  const std::string digits = "INVALID_INPUT: A PIN is 4 to 6 digits";
  const std::string run = "INVALID_INPUT: Choose a PIN that isn't a run like 1111 or 1234";
  const Case cases[] = {
      {"cashier", "1111", run},
      {"cashier", "1234", run},
      {"cashier", "4321", run},
      {"manager", "123456", run},
      {"manager", "987654", run},
      {"manager", "000000", run},
      {"cashier", "1235", "answered"},
      {"cashier", "2468", "answered"},
      {"cashier", "1212", "answered"},
      {"cashier", "8901", "answered"},
      {"cashier", "12a4", digits},
      {"cashier", "123", digits},
      {"cashier", "1234567", digits},
      {"cashier", " 2468", digits},
      {"manager", "13579", "INVALID_INPUT: A manager's PIN is 6 digits"},
  };
  // Each case saves the same id, so the first accepted PIN creates p1 and the later ones update
  // it. The rules for the new PIN are checked before the manager's proof, so a refused PIN shows
  // its own message.
  for (const Case& c : cases) {
    Json input = person("p1", "Baraka", c.role, c.pin);
    input["manager"] = manager_proof();
    EXPECT_EQ(save_pin(input), c.answer) << c.role << " " << c.pin;
  }
}

TEST_F(StaffPinsTest, TheBookAlwaysKeepsAManagerWhilePinsAreOn) {
  const std::string keep = "INVALID_INPUT: Keep at least one manager PIN while till PINs are on";
  // No proof is asked for here, because there is no manager to give one. The refusal comes from
  // the check after the insert, and the count of 0 shows that the insert was rolled back.
  EXPECT_EQ(save_pin(person("c1", "Otieno", "cashier", kCashierPin)), keep);
  EXPECT_EQ(count("SELECT count(*) FROM staff_pins"), 0);
  EXPECT_EQ(ok("posTill", {"Front"})["pinsOn"], false);

  ASSERT_EQ(save_pin(person("m1", "Wambui", "manager", kManagerPin)), "answered");
  EXPECT_EQ(ok("posTill", {"Front"})["pinsOn"], true);
  Json cashier = person("c1", "Otieno", "cashier", kCashierPin);
  cashier["manager"] = manager_proof();
  ASSERT_EQ(save_pin(cashier), "answered");

  // The last manager goes only after every cashier.
  Json off = {{"id", "m1"},
              {"name", "Wambui"},
              {"tillRole", "manager"},
              {"active", false},
              {"manager", manager_proof()}};
  // The proof is right, since m1 is still active when it is checked. The save fails because c1
  // would keep PINs on with no manager left.
  EXPECT_EQ(save_pin(off), keep);
  // Without a pin the save keeps the stored hash, so switching a person off does not need their
  // PIN.
  cashier.erase("pin");
  cashier["active"] = false;
  ASSERT_EQ(save_pin(cashier), "answered");
  // With c1 inactive, m1 is the last active person. Switching m1 off turns PINs off altogether, so
  // no manager is needed any more.
  ASSERT_EQ(save_pin(off), "answered");
  EXPECT_EQ(ok("posTill", {"Front"})["pinsOn"], false);
}

TEST_F(StaffPinsTest, TheDesktopNeedsAManagersPinOnceOneExists) {
  add_staff();
  Json input = person("c2", "Njeri", "cashier", "7391");
  EXPECT_EQ(save_pin(input), "MANAGER_PIN_REQUIRED: A manager's PIN is needed for this.");
  // A right PIN from a cashier gets the same answer as no proof at all: the PIN matches first and
  // the role is refused afterwards.
  input["manager"] = Json{{"staffId", "c1"}, {"pin", kCashierPin}};
  EXPECT_EQ(save_pin(input), "MANAGER_PIN_REQUIRED: A manager's PIN is needed for this.");
  input["manager"] = manager_proof("999999");
  EXPECT_EQ(save_pin(input), "PIN_WRONG: That PIN is wrong.");
  // All three refusals came before the insert, so c2 was never stored.
  EXPECT_EQ(count("SELECT count(*) FROM staff_pins WHERE id='c2'"), 0);

  // A signed-in member's grant is their gate.
  ctx->session_actor = test_support::member_actor({"team.manage", "sales.view"});
  input.erase("manager");
  EXPECT_EQ(save_pin(input), "answered");
}

TEST_F(StaffPinsTest, SavingKeepsOrReplacesThePinAndSwitchesOutWhenItMust) {
  add_staff();
  ASSERT_EQ(switch_in("c1", kCashierPin), "answered");
  // Kept to show later that a save without a pin leaves the hash exactly as it was.
  const std::string hash = rows_text("SELECT pin_hash FROM staff_pins WHERE id='c1'");
  const auto switched_in = [this] { return count("SELECT count(*) FROM pos_till_cashier"); };

  // The blanks around the name should be gone from the answer. Leaving out pin and active should
  // keep the hash and give active: true.
  Json rename = {{"id", "c1"},
                 {"name", "  Otieno O. "},
                 {"tillRole", "cashier"},
                 {"manager", manager_proof()}};
  const Json saved = ok("saveStaffPin", {rename});
  EXPECT_EQ(saved, (Json{{"id", "c1"},
                         {"name", "Otieno O."},
                         {"tillRole", "cashier"},
                         {"active", true},
                         {"updatedAt", test_support::kFixedNow}}));
  EXPECT_EQ(rows_text("SELECT pin_hash FROM staff_pins WHERE id='c1'"), hash);
  // A rename changes neither PIN, role nor active state, so c1 stays switched in.
  EXPECT_EQ(switched_in(), 1);

  // Only the role differs from the rename. Without a new PIN nothing shows that the stored one has
  // 6 digits.
  Json promote = rename;
  promote["tillRole"] = "manager";
  EXPECT_EQ(save_pin(promote), "INVALID_INPUT: Choose a 6-digit PIN for a manager");
  EXPECT_EQ(
      save_pin(
          {{"id", "c9"}, {"name", "New"}, {"tillRole", "cashier"}, {"manager", manager_proof()}}),
      "INVALID_INPUT: Choose a PIN of 4 to 6 digits");
  rename["name"] = "   ";
  EXPECT_EQ(save_pin(rename), "INVALID_INPUT: Enter the person's name");
  // One byte over the limit of 80.
  rename["name"] = std::string(81, 'n');
  EXPECT_EQ(save_pin(rename), "INVALID_INPUT: This text is too long. Shorten it and try again.");
  // The refused saves, the promotion among them, must not have switched c1 out.
  EXPECT_EQ(switched_in(), 1);

  // The role is unchanged and no PIN is given, so being switched off is the only reason left for
  // the row in pos_till_cashier to go.
  Json off = {{"id", "c1"},
              {"name", "Otieno"},
              {"tillRole", "cashier"},
              {"active", false},
              {"manager", manager_proof()}};
  ASSERT_EQ(save_pin(off), "answered");
  EXPECT_EQ(switched_in(), 0);

  // What the audit row keeps: never the PIN nor its hash.
  const std::string details =
      rows_text("SELECT detail FROM audit_log WHERE action='pos.pin_saved' ORDER BY id");
  EXPECT_EQ(details.find(kCashierPin), std::string::npos);
  EXPECT_EQ(details.find("argon2"), std::string::npos);
  EXPECT_NE(details.find(R"("pinChanged":false)"), std::string::npos);
}

TEST_F(StaffPinsTest, StaffPinsListsActiveFirstByNameAndNeverTheHash) {
  add_staff();
  ASSERT_EQ(save_pin({{"id", "c2"},
                      {"name", "aisha"},
                      {"tillRole", "cashier"},
                      {"pin", "7391"},
                      {"manager", manager_proof()}}),
            "answered");
  // Abdi would come first by name, so finding him last shows that inactive people are sorted after
  // active ones.
  ASSERT_EQ(save_pin({{"id", "c0"},
                      {"name", "Abdi"},
                      {"tillRole", "cashier"},
                      {"pin", "7392"},
                      {"active", false},
                      {"manager", manager_proof()}}),
            "answered");
  // Whatever the argument, even a malformed one, the list answers.
  for (std::string_view args : {"[]", R"([{"x":1}])", "[7,8]"}) {
    const auto listed = call("staffPins", args);
    ASSERT_TRUE(listed) << args;
    std::string order;
    for (const Json& one : *listed) {
      order += one["id"].get<std::string>() + " ";
      EXPECT_FALSE(one.contains("pinHash"));
      // Five fields are id, name, tillRole, active and updatedAt. A new field in
      // serialize_staff_pin has to be weighed here too.
      EXPECT_EQ(one.size(), 5u);
    }
    // The lowercase "aisha" before "Otieno" shows that case is ignored; compared by bytes,
    // capitals would come first.
    EXPECT_EQ(order, "c2 c1 m1 c0 ") << args;
  }
}

TEST_F(StaffPinsTest, TheInputReadsFromAnObjectOrAListOfSixValues) {
  const std::string fields = std::string("INVALID_INPUT: ") + std::string(core::kCheckFields);
  // The values stand for id, name, tillRole, pin, active and manager, and null leaves an optional
  // one unset. No manager exists yet, so the empty last place is accepted.
  EXPECT_EQ(refusal("saveStaffPin",
                    test_support::json_args(R"([["m1","Wambui","manager","482913",null,null]])")),
            "answered");
  // The shared record reader takes a shorter list when only optional fields
  // are left off (here `manager`, which the desktop then asks for).
  EXPECT_EQ(refusal("saveStaffPin",
                    test_support::json_args(R"([["m2","Amani","manager","482913",null]])")),
            "MANAGER_PIN_REQUIRED: A manager's PIN is needed for this.");
  // A seventh value has no field to go to. The record is read before the write begins, so the
  // answer is about the fields and not about the manager's PIN that is also absent.
  EXPECT_EQ(refusal("saveStaffPin", test_support::json_args(
                                        R"([["m2","Amani","manager","482913",null,null,null]])")),
            fields);
  // The list ends before tillRole, which is not optional.
  EXPECT_EQ(refusal("saveStaffPin", test_support::json_args(R"([["m2","Amani"]])")), fields);
  // In the object form an unknown name is refused rather than ignored.
  EXPECT_EQ(save_pin({{"id", "m2"},
                      {"name", "Amani"},
                      {"tillRole", "manager"},
                      {"pin", "482913"},
                      {"extra", 1}}),
            fields);
  EXPECT_EQ(save_pin({{"id", "m2"}, {"name", "Amani"}, {"tillRole", "boss"}, {"pin", "482913"}}),
            fields);
}

TEST_F(StaffPinsTest, FiveWrongPinsLockThePersonAndTheHandForFifteenMinutes) {
  add_staff();
  // The fifth wrong PIN locks, so the first four must only be counted, without an audit row.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(verify("c1", "0000"), "PIN_WRONG") << i;
  EXPECT_EQ(audit_count("pos.pin_locked"), 0);
  EXPECT_EQ(verify("c1", "0000"), "PIN_LOCKED");
  EXPECT_EQ(audit_count("pos.pin_locked"), 1);
  // Locking sets the count back to 0 and stores the end of the lock, 15 minutes after the fixed
  // 09:30. The person and the device reached five together, so both scopes are locked, yet only
  // one audit row is written.
  EXPECT_EQ(rows_text("SELECT scope AS a,failures AS b,locked_until AS c FROM pos_pin_guard "
                      "ORDER BY scope"),
            "hand:device 0 2024-03-01T09:45:00.000Z; staff:c1 0 2024-03-01T09:45:00.000Z");
  // Even the right PIN waits out the lock, and counts nothing meanwhile.
  EXPECT_EQ(verify("c1", kCashierPin), "PIN_LOCKED");
  EXPECT_EQ(verify("m1", kManagerPin), "PIN_LOCKED") << "the device itself is locked";
  EXPECT_EQ(audit_count("pos.pin_locked"), 1);

  // The lock holds while now is before its end: one millisecond earlier is still locked, and the
  // exact end is free.
  host->now = "2024-03-01T09:44:59.999Z";
  EXPECT_EQ(verify("c1", kCashierPin), "PIN_LOCKED");
  host->now = "2024-03-01T09:45:00.000Z";
  EXPECT_EQ(verify("c1", kCashierPin), "ok");
  // Nobody, and an inactive person, have no PIN and count nothing.
  EXPECT_EQ(verify("nobody", "1357"), "NOT_FOUND");
  // An unknown person is answered before any counting. The counts were already 0 from the lock, so
  // the successful check had nothing to clear.
  EXPECT_EQ(count("SELECT count(*) FROM pos_pin_guard WHERE failures>0"), 0);
}

TEST_F(StaffPinsTest, WrongPinsForDifferentPeopleAddUpOnTheDevice) {
  add_staff();
  // Leaves m1 at 3 and the device at 3. The wrong PIN for c1 then brings the device to 4 and c1 to
  // 1.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(verify("m1", "000000"), "PIN_WRONG");
  EXPECT_EQ(verify("c1", "0000"), "PIN_WRONG");
  // A right PIN clears both its scopes' counts.
  EXPECT_EQ(verify("c1", kCashierPin), "ok");
  // m1 keeps its 3: a right PIN clears the person who typed it and the device, not other people.
  EXPECT_EQ(rows_text("SELECT scope AS a,failures AS b FROM pos_pin_guard ORDER BY scope"),
            "hand:device 0; staff:c1 0; staff:m1 3");
  // Brings c1 and the device to 4 each, one short of a lock.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(verify("c1", "0000"), "PIN_WRONG");
  EXPECT_EQ(verify("m1", "000000"), "PIN_LOCKED") << "fifth on the device, fourth for m1";
  // c1 has only 4 wrong PINs, so this refusal comes from the device scope alone.
  EXPECT_EQ(verify("c1", kCashierPin), "PIN_LOCKED");
  // A signed-in member types on a hand of their own.
  ctx->session_actor = test_support::member_actor({"sales.edit"});
  // The member's hand is another scope, without a lock, and c1 was never locked, so the right PIN
  // works while the device still waits.
  EXPECT_EQ(verify("c1", kCashierPin), "ok");
}

TEST_F(StaffPinsTest, WrongPinCountsOutliveTheWriteTheyWereCheckedIn) {
  add_staff();
  // These three are checked outside any open write, so their counts are saved at once.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(verify("c1", "0000"), "PIN_WRONG");
  const core::EngineError refused = core::invalid_input("The sale is refused");
  // Stands for a sale that checks a PIN and then fails. The check's own result is dropped on
  // purpose; returning an error makes the outer write roll back whatever the PIN said.
  const auto checked_then_refused = [&](BooksContext& c) -> core::Status {
    TAVORO_TRY(sql_execute(c.connection, "INSERT INTO meta(key,value) VALUES('sale','v')"));
    (void)verify_staff_pin(c, PinProof{.staff_id = "c1", .pin = "0000"});
    return std::unexpected(refused);
  };
  EXPECT_EQ(write_transaction(*ctx, checked_then_refused), std::unexpected(refused));
  // The sale's row is gone, which proves the rollback took place. The count of 4 below was
  // therefore written again after it.
  EXPECT_EQ(count("SELECT count(*) FROM meta WHERE key='sale'"), 0);
  EXPECT_EQ(count("SELECT failures FROM pos_pin_guard WHERE scope='staff:c1'"), 4);
  EXPECT_EQ(audit_count("pos.pin_locked"), 0);

  // The fifth, also rolled back, still locks, and its audit row stays.
  EXPECT_EQ(write_transaction(*ctx, checked_then_refused), std::unexpected(refused));
  EXPECT_EQ(
      rows_text("SELECT failures AS a,locked_until AS b FROM pos_pin_guard WHERE scope='staff:c1'"),
      "0 2024-03-01T09:45:00.000Z");
  // Exactly one: the lock event written inside the sale was rolled back with it, and the
  // remembered one was written once afterwards.
  EXPECT_EQ(audit_count("pos.pin_locked"), 1);
  EXPECT_EQ(verify("c1", kCashierPin), "PIN_LOCKED");
}

TEST_F(StaffPinsTest, TheLockIsWrittenInTheClocksOffset) {
  add_staff();
  // This is 09:30:00.250 in UTC. The lock must end 15 minutes later, written in the clock's own
  // +03:00 and keeping its milliseconds.
  host->now = "2024-03-01T12:30:00.250+03:00";
  for (int i = 0; i < 5; ++i) (void)verify("c1", "0000");
  EXPECT_EQ(rows_text("SELECT locked_until FROM pos_pin_guard WHERE scope='staff:c1'"),
            "2024-03-01T12:45:00.250+03:00");
  // The clock now reports UTC while the stored end is in +03:00. The two are compared as
  // milliseconds, so a change of offset neither shortens nor lengthens the lock, which here has
  // just over a minute left.
  host->now = "2024-03-01T09:44:00.000Z";
  EXPECT_EQ(verify("c1", kCashierPin), "PIN_LOCKED") << "the same instant as 12:44 +03:00";
}

}  // namespace
}  // namespace tavoro::db
