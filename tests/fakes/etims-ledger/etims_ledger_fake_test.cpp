/*
 * Drives the ledger fake over real TLS connections and checks its answers, together with what the
 * fake reports directly to a test. The fixture starts a fresh ledger for each test, and its
 * helpers register a master, pair a till with it and post calls under an install's credential.
 * Registration comes first in these tests because the other calls need the id and token it
 * returns. Expected numbers follow from the last numbers given at registration, so the first sale
 * after invoice 100 is 101. Several tests also compare field names in order, since the order of
 * the JSON records is part of what is checked.
 */
#include "fakes/etims-ledger/etims_ledger_fake.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <mutex>
#include <nlohmann/json.hpp>
#include <numeric>
#include <string>

#include "core/json.hpp"
#include "core/sha256.hpp"
#include "fakes/kenya_time.hpp"
#include "fakes/loopback_https_server.hpp"
#include "fakes/raw_http.hpp"
#include "fakes/temp_dir.hpp"

namespace tavoro::fakes {
namespace {

using core::Json;
using namespace std::chrono_literals;

// The credential of one computer as registration or pairing returned it. Tests pass it to ok() and
// refused() to choose who is calling.
struct Install {
  std::string id;
  std::string token;
  std::string authorization() const { return "EtimsInstall " + id + "." + token; }
};

class EtimsLedgerFakeTest : public ::testing::Test {
 protected:
  // Sends one call on its own TLS connection. With no authorization the header is left out
  // altogether, which is different from sending an empty one.
  RawAnswer post(const std::string& path, const std::string& body,
                 const std::optional<std::string>& authorization) {
    std::map<std::string, std::string> headers = {{"content-type", "application/json"}};
    if (authorization) headers["authorization"] = *authorization;
    const std::string request = raw_post("/api/etims/ledger/" + path, headers, body);
    return read_raw_answer(exchange_tls(ledger.port(), request, authority.ca_cert));
  }

  // The JSON answer of a call that must succeed.
  Json ok(const Install& install, const std::string& path, const std::string& body) {
    // A wrong status is reported but does not stop the test, so the caller may go on with an
    // answer that lacks the fields it reads.
    const RawAnswer answer = post(path, body, install.authorization());
    EXPECT_EQ(answer.status, 200) << path << ": " << answer.body;
    return core::parse_json(answer.body);
  }

  // The status and `error` of a call that must be refused.
  std::pair<int, std::string> refused(const Install& install, const std::string& path,
                                      const std::string& body) {
    const RawAnswer answer = post(path, body, install.authorization());
    const Json reply = core::parse_json(answer.body);
    // A reply without an "error" field gives an empty string, and one that is no JSON object gives
    // "not JSON", so each shows up in the compared pair.
    return {answer.status, reply.is_object() ? reply.value("error", "") : "not JSON"};
  }

  // The numbers under "last" are where the series stand before the test: invoice 100 by default,
  // receipt 40, report 6 and purchase 9. The first ones handed out are therefore 101, 41, 7 and
  // 10. The argument is pasted in as a bare JSON number, so it must be digits.
  Install register_master(const std::string& last_invoice = "100") {
    const RawAnswer answer = post("register",
                                  R"({"environment":"sandbox","tin":"P051234567X","bhfId":"01",)"
                                  R"("serial":"SN-0001","sdcId":"KRACU0SN-0001","mrcNo":"MRC1",)"
                                  R"("dvcId":"DVC1","taxpayerName":"Test Traders",)"
                                  R"("branchName":"Head office","last":{"saleInvcNo":)" +
                                      last_invoice +
                                      R"(,"rcptNo":40,"zreportRptNo":6,"pchsInvcNo":9},)"
                                      R"("installDate":"01032025","deviceName":"Front desk"})",
                                  std::nullopt);
    EXPECT_EQ(answer.status, 200) << answer.body;
    const Json reply = core::parse_json(answer.body);
    // Kept for tests that need the device id or the first ledger state. A second registration in
    // the same test overwrites it.
    registration = reply;
    return {reply.value("installId", ""), reply.value("installToken", "")};
  }

  // Runs both halves of a pairing: the master starts it with its own credential, then the new
  // computer joins with just the pairing id, since it has no credential yet. It fails for an
  // install that is not a master.
  Install pair_till(const Install& master, const std::string& name = "Till 2") {
    const Json start = ok(master, "pair/start", R"({"sealed":"c2VhbGVkIGRldmljZSBkYXRh"})");
    const RawAnswer joined = post(
        "pair/join",
        R"({"pairingId":")" + start.value("pairingId", "") + R"(","deviceName":")" + name + R"("})",
        std::nullopt);
    EXPECT_EQ(joined.status, 200) << joined.body;
    const Json reply = core::parse_json(joined.body);
    return {reply.value("installId", ""), reply.value("installToken", "")};
  }

  // Builds the body by pasting text together, so ref and kind must hold nothing that JSON would
  // need escaped. Amounts are in cents: the defaults are 116.00 with 16.00 of tax.
  static std::string allocation(const std::string& ref, const std::string& kind = "sale",
                                std::int64_t amount = 11600, std::int64_t tax = 1600) {
    return R"({"ref":")" + ref + R"(","kind":")" + kind + R"(","amountCents":)" +
           std::to_string(amount) + R"(,"taxCents":)" + std::to_string(tax) + "}";
  }

  // Gives the names in the order the object holds them, so comparing the result checks the order
  // of the fields as well as their presence.
  static std::vector<std::string> names_of(const Json& object) {
    std::vector<std::string> names;
    for (const auto& [name, value] : object.items()) names.push_back(name);
    return names;
  }

  // The order of these members matters. The authority is created in the directory and the ledger
  // is built from the authority; destruction runs the other way, so the server is gone before its
  // certificates and the directory.
  TempDir dir;
  TestAuthority authority = TestAuthority::create(dir.path());
  EtimsLedgerFake ledger{authority};
  Json registration;
};

TEST_F(EtimsLedgerFakeTest, RegistersAMasterAndAnswersTheStateInTheRecordsOrder) {
  const Install master = register_master();
  EXPECT_EQ(names_of(registration),
            (std::vector<std::string>{"installId", "installToken", "ledger"}));
  const Json& state = registration["ledger"];
  EXPECT_EQ(names_of(state),
            (std::vector<std::string>{"deviceId", "role", "installId", "environment", "tin",
                                      "bhfId", "serial", "sdcId", "mrcNo", "installDate", "lease",
                                      "tills", "settings"}));
  EXPECT_EQ(state["role"], "master");
  EXPECT_EQ(state["installId"], master.id);
  EXPECT_EQ(state["installDate"], "01032025");
  EXPECT_EQ(names_of(state["lease"]),
            (std::vector<std::string>{"holder", "mine", "block", "holderSeenAt"}));
  // No block has been taken, and the field must then be present as null rather than left out.
  EXPECT_TRUE(state["lease"]["block"].is_null());
  ASSERT_EQ(state["tills"].size(), 1u);
  EXPECT_EQ(
      names_of(state["tills"][0]),
      (std::vector<std::string>{"installId", "name", "role", "pairedAt", "revoked", "seenAt"}));
  EXPECT_EQ(state["tills"][0]["name"], "Front desk");
  EXPECT_EQ(names_of(state["settings"]),
            (std::vector<std::string>{"clientVersion", "offlineDays", "offlineAmountKes",
                                      "heartbeatSeconds", "blockSize"}));
  // The type is checked by itself because nlohmann compares 20000000 and 20000000.0 as equal, so a
  // value check would not notice a float.
  EXPECT_TRUE(state["settings"]["offlineAmountKes"].is_number_integer());

  LedgerSettings settings;
  settings.offline_days = 2.5;
  settings.block_size = 20;
  // Changes the settings of a device that is already registered. The next heartbeat must carry
  // them, as no new registration takes place.
  ledger.set_settings(state["deviceId"].get<std::string>(), settings);
  const Json heartbeat = ok(master, "heartbeat", "{}");
  EXPECT_EQ(heartbeat["deviceId"], state["deviceId"]);
  EXPECT_EQ(heartbeat["settings"]["offlineDays"], 2.5);
  EXPECT_EQ(heartbeat["settings"]["blockSize"], 20);

  const RawAnswer incomplete =
      post("register", R"({"environment":"sandbox","tin":"P051234567X"})", std::nullopt);
  EXPECT_EQ(incomplete.status, 400);
  EXPECT_EQ(core::parse_json(incomplete.body)["error"], "invalid");
}

TEST_F(EtimsLedgerFakeTest, RefusesCallsWithoutTheInstallsCredential) {
  const Install master = register_master();
  const Install till = pair_till(master);
  // The tills are listed in the order they came, so index 0 is the master and index 1 the computer
  // just removed.
  ASSERT_EQ(
      ok(master, "till/revoke", R"({"installId":")" + till.id + R"("})")["tills"][1]["revoked"],
      true);
  struct Case {
    const char* what;
    std::optional<std::string> authorization;
    int status;
    const char* error;
  };
  // The first row shows that the same call passes with a good credential, so the refusals below
  // come from the credential and not from the request. The unknown install carries the master's
  // real token, which shows that a token counts only with its own id.
  const Case cases[] = {
      {"the credential", master.authorization(), 200, ""},
      {"none", std::nullopt, 401, "unauthorized"},
      {"another scheme", "Bearer " + master.token, 401, "unauthorized"},
      {"a wrong token", "EtimsInstall " + master.id + ".0000", 401, "unauthorized"},
      {"an unknown install", "EtimsInstall ins-404." + master.token, 401, "unauthorized"},
      {"no token", "EtimsInstall " + master.id, 401, "unauthorized"},
      {"a removed till", till.authorization(), 401, "revoked"},
  };
  for (const Case& c : cases) {
    const RawAnswer answer = post("heartbeat", "{}", c.authorization);
    EXPECT_EQ(answer.status, c.status) << c.what;
    if (c.status != 200) {
      EXPECT_EQ(core::parse_json(answer.body)["error"], c.error) << c.what;
    }
  }
  const std::string device_id = registration["ledger"]["deviceId"];
  // The credential is still right here. The refusal comes from the device's switch, and 403
  // instead of 401 tells the two apart.
  ledger.set_disabled(device_id, true);
  EXPECT_EQ(refused(master, "allocate", allocation("INV-1")),
            std::make_pair(403, std::string("disabled")));
  ledger.set_disabled(device_id, false);
  EXPECT_EQ(post("no/such/path", "{}", master.authorization()).status, 404);
  // The body is valid JSON but an array, so it passes the parser and is stopped by the check for
  // an object.
  EXPECT_EQ(refused(master, "allocate", "[1,2]"), std::make_pair(400, std::string("invalid")));
}

TEST_F(EtimsLedgerFakeTest, NumbersDocumentsOnFromKrasLastNumbersOncePerReference) {
  const Install master = register_master("100");
  const Json first = ok(master, "allocate", allocation("INV-1"));
  EXPECT_EQ(names_of(first), (std::vector<std::string>{"ref", "numbers", "totals"}));
  EXPECT_EQ(names_of(first["numbers"]),
            (std::vector<std::string>{"invcNo", "curRcptNo", "totRcptNo", "rptNo"}));
  // Each number is one past the value given at registration: 100 becomes 101, 40 becomes 41 and 6
  // becomes 7.
  EXPECT_EQ(first["numbers"]["invcNo"], 101);
  EXPECT_EQ(first["numbers"]["curRcptNo"], 41);
  EXPECT_EQ(first["numbers"]["rptNo"], 7);
  EXPECT_EQ(first["totals"]["normalCents"], 0);

  const Json credit = ok(master, "allocate", allocation("CN-1", "credit_note", 5800, 800));
  // A credit note takes its number from the same series as the sales, so it follows 101 directly.
  EXPECT_EQ(credit["numbers"]["invcNo"], 102);
  EXPECT_EQ(credit["totals"]["normalCents"], 11600) << "the totals before the document";
  const Json third = ok(master, "allocate", allocation("INV-2"));
  EXPECT_EQ(third["totals"]["returnCents"], 5800);
  // The whole answer is compared. The repeat still shows normalCents 0, the totals before the
  // first document, although three documents have been counted by now.
  EXPECT_EQ(ok(master, "allocate", allocation("INV-1")), first) << "a repeat keeps its numbers";

  EXPECT_EQ(refused(master, "allocate",
                    R"({"ref":"INV-3","kind":"refund","amountCents":1,)"
                    R"("taxCents":0})"),
            std::make_pair(400, std::string("invalid")));
  EXPECT_EQ(refused(master, "allocate",
                    R"({"ref":"INV-3","kind":"sale","amountCents":1.5,)"
                    R"("taxCents":0})"),
            std::make_pair(400, std::string("invalid")));
  const auto view = ledger.device(registration["ledger"]["deviceId"]);
  ASSERT_TRUE(view);
  // Two sales and a credit note were numbered, 101 to 103. The two refused requests for INV-3 used
  // no number and left no reference.
  EXPECT_EQ(view->last_invc_no, 103);
  // The order is that of the references, not of numbering: CN-1 was numbered second but sorts
  // first.
  EXPECT_EQ(view->refs, (std::vector<std::string>{"CN-1", "INV-1", "INV-2"}));
}

TEST_F(EtimsLedgerFakeTest, TwoComputersShareOneDeviceThroughAPairing) {
  const Install master = register_master();
  const Json start = ok(master, "pair/start", R"({"sealed":"c2VhbGVk"})");
  EXPECT_EQ(names_of(start), (std::vector<std::string>{"pairingId", "expiresAt"}));
  const std::string pairing_id = start["pairingId"];
  ASSERT_EQ(pairing_id.size(), 8u);
  // The allowed characters are the digits and the capitals without I, L, O and U.
  EXPECT_EQ(pairing_id.find_first_not_of("0123456789ABCDEFGHJKMNPQRSTVWXYZ"), std::string::npos);
  EXPECT_GT(start["expiresAt"].get<std::int64_t>(), ledger.now_ms());

  const std::string join = R"({"pairingId":")" + pairing_id + R"(","deviceName":"Till 2"})";
  const RawAnswer joined = post("pair/join", join, std::nullopt);
  ASSERT_EQ(joined.status, 200);
  const Json reply = core::parse_json(joined.body);
  EXPECT_EQ(names_of(reply),
            (std::vector<std::string>{"sealed", "installId", "installToken", "ledger"}));
  // The ledger hands the sealed text over just as the master posted it.
  EXPECT_EQ(reply["sealed"], "c2VhbGVk");
  EXPECT_EQ(reply["ledger"]["role"], "till");
  EXPECT_EQ(reply["ledger"]["deviceId"], registration["ledger"]["deviceId"]);
  EXPECT_EQ(post("pair/join", join, std::nullopt).status, 404) << "a pairing is used once";
  // The values come from the one successful join. The repeated join above must not have changed
  // them, and the calls below prove that they still work.
  const Install till{reply["installId"], reply["installToken"]};

  // Numbers from both computers come from one series.
  EXPECT_EQ(ok(master, "allocate", allocation("A-1"))["numbers"]["invcNo"], 101);
  EXPECT_EQ(ok(till, "allocate", allocation("B-1"))["numbers"]["invcNo"], 102);
  EXPECT_EQ(ok(master, "allocate", allocation("A-2"))["numbers"]["invcNo"], 103);
  const Json seen_by_master = ok(master, "heartbeat", "{}");
  ASSERT_EQ(seen_by_master["tills"].size(), 2u);
  EXPECT_EQ(seen_by_master["tills"][1]["name"], "Till 2");
  EXPECT_EQ(seen_by_master["tills"][1]["role"], "till");

  EXPECT_EQ(refused(till, "pair/start", R"({"sealed":"eA=="})"),
            std::make_pair(403, std::string("not_master")));
  EXPECT_EQ(refused(master, "pair/start", R"({"sealed":")" + std::string(4097, 'A') + R"("})"),
            std::make_pair(400, std::string("invalid")));
  // With no lifetime a pairing expires at the moment it starts, so the join is too late without
  // the test having to wait. It gets the same 404 as a pairing already used.
  ledger.set_pairing_lifetime(0ms);
  const Json expired = ok(master, "pair/start", R"({"sealed":"c2VhbGVk"})");
  EXPECT_EQ(
      post("pair/join",
           R"({"pairingId":")" + expired.value("pairingId", "") + R"(","deviceName":"Till 3"})",
           std::nullopt)
          .status,
      404);
}

TEST_F(EtimsLedgerFakeTest, ComputersNumberingAtOnceNeverShareANumber) {
  const Install master = register_master();
  const Install till = pair_till(master);
  const auto numbers_of = [&](const Install& install, const std::string& prefix) {
    // Each computer asks for 15 numbers one after another. The prefix keeps the references of the
    // two apart, as a shared reference would be answered with the number it already had.
    std::vector<std::int64_t> numbers;
    for (int i = 0; i < 15; ++i) {
      numbers.push_back(
          ok(install, "allocate", allocation(prefix + std::to_string(i)))["numbers"]["invcNo"]
              .get<std::int64_t>());
    }
    return numbers;
  };
  // Both loops run on their own threads, so their calls reach the ledger mixed in an order that
  // changes from run to run.
  auto from_master = std::async(std::launch::async, numbers_of, master, "A-");
  auto from_till = std::async(std::launch::async, numbers_of, till, "B-");
  std::vector<std::int64_t> all = from_master.get();
  const std::vector<std::int64_t> others = from_till.get();
  all.insert(all.end(), others.begin(), others.end());
  std::sort(all.begin(), all.end());
  std::vector<std::int64_t> expected(30);
  std::iota(expected.begin(), expected.end(), 101);
  // The 30 sorted numbers must be exactly 101 to 130. That rules out a number given twice and also
  // one skipped.
  EXPECT_EQ(all, expected);
}

TEST_F(EtimsLedgerFakeTest, TheLeaseHoldersBlockHoldsOthersBackUntilSettled) {
  const Install master = register_master();
  const Install till = pair_till(master);
  // A block goes to the holder of the lease alone, so asking before taking the lease is refused.
  EXPECT_EQ(refused(till, "block", R"({"size":5})"),
            std::make_pair(409, std::string("not_holder")));
  const Json leased = ok(till, "lease", R"({"take":true})");
  EXPECT_EQ(leased["lease"]["holder"], till.id);
  EXPECT_EQ(leased["lease"]["mine"], true);
  // "mine" is worked out for the computer that asks: the same lease is true for the till and false
  // for the master.
  EXPECT_EQ(ok(master, "heartbeat", "{}")["lease"]["mine"], false);
  EXPECT_EQ(ok(master, "allocate", allocation("A-1"))["numbers"]["invcNo"], 101)
      << "a holder without numbers out holds nobody back";

  const Json reply = ok(till, "block", R"({"size":5})");
  const Json& block = reply["block"];
  EXPECT_EQ(names_of(block), (std::vector<std::string>{"id", "size", "first", "totals"}));
  // A-1 took invoice 101 and receipt 41, so the block of five covers invoices 102 to 106 and
  // receipts 42 to 46. Its totals already include the 11600 of A-1.
  EXPECT_EQ(block["first"]["invcNo"], 102);
  EXPECT_EQ(block["first"]["curRcptNo"], 42);
  EXPECT_EQ(block["totals"]["normalCents"], 11600);
  EXPECT_EQ(ok(till, "block", R"({"size":5})"), reply) << "the open block is answered again";
  EXPECT_EQ(ok(master, "heartbeat", "{}")["lease"]["block"]["id"], block["id"]);

  // The holder may be using its numbers offline, so until they are settled nobody else can be
  // given the next one. Taking the lease over is refused for the same reason.
  EXPECT_EQ(refused(master, "allocate", allocation("A-2")),
            std::make_pair(409, std::string("lease_offline")));
  EXPECT_EQ(refused(master, "lease", R"({"take":true})"),
            std::make_pair(409, std::string("lease_offline")));
  // The holder cannot give the lease back either while its block is open, though with another
  // error than the other computers get.
  EXPECT_EQ(refused(till, "lease", R"({"take":false})"),
            std::make_pair(409, std::string("block_open")));

  const std::string id = block["id"];
  // Writes one used number as the holder reports it. The receipt number serves as both curRcptNo
  // and totRcptNo, and each document counts 1000 cents.
  const auto item = [](const std::string& ref, int invoice, int receipt, const char* kind) {
    return R"({"ref":")" + ref + R"(","kind":")" + kind + R"(","invcNo":)" +
           std::to_string(invoice) + R"(,"curRcptNo":)" + std::to_string(receipt) +
           R"(,"totRcptNo":)" + std::to_string(receipt) +
           R"(,"amountCents":1000,"taxCents":138,"issuedAt":1740808800000})";
  };
  // Invoice 107 and receipt 47 are the first past the block, since 102 plus five numbers ends at
  // 106.
  EXPECT_EQ(refused(till, "settle",
                    R"({"blockId":")" + id + R"(","used":[)" + item("B-9", 107, 47, "sale") + "]}"),
            std::make_pair(400, std::string("invalid")))
      << "a number outside the block";
  // The block id is right but the caller is not its holder, and the answer is as for a block that
  // does not exist.
  EXPECT_EQ(refused(master, "settle", R"({"blockId":")" + id + R"(","used":[]})"),
            std::make_pair(404, std::string("unknown_block")));
  const std::string settle = R"({"blockId":")" + id + R"(","used":[)" +
                             item("B-1", 102, 42, "sale") + "," +
                             item("B-2", 103, 43, "credit_note") + "]}";
  // Two of the five numbers are reported as used, 102 and 103. Settling closes the block and frees
  // 104 to 106.
  const Json settled = ok(till, "settle", settle);
  EXPECT_TRUE(settled["lease"]["block"].is_null());
  EXPECT_TRUE(ok(till, "settle", settle)["lease"]["block"].is_null())
      << "settling again is answered, and counts nothing twice (below)";

  // The unused numbers of the block come back, so the next document follows the
  // last one settled; the settled documents count.
  const Json after = ok(master, "allocate", allocation("A-2"));
  // The next number is 104, not 107. The totals are 11600 from A-1 plus 1000 from B-1, and 1000 of
  // returns from B-2; had the second settling counted again, they would be 13600 and 2000.
  EXPECT_EQ(after["numbers"]["invcNo"], 104);
  EXPECT_EQ(after["numbers"]["curRcptNo"], 44);
  EXPECT_EQ(after["totals"]["normalCents"], 12600);
  EXPECT_EQ(after["totals"]["returnCents"], 1000);
  // With the block settled, the holder can hand the lease back. The holder is then empty and the
  // master can take it.
  const Json handed_back = ok(till, "lease", R"({"take":false})");
  EXPECT_EQ(handed_back["lease"]["holder"], "");
  EXPECT_EQ(ok(master, "lease", R"({"take":true})")["lease"]["mine"], true);
}

TEST_F(EtimsLedgerFakeTest, CountsEachSeriesOncePerReference) {
  const Install master = register_master();
  // The result is the counter's JSON value, which nlohmann compares directly with a plain integer.
  const auto next = [&](const char* series, const char* ref) {
    return ok(master, "counter",
              std::string(R"({"series":")") + series + R"(","ref":")" + ref + R"("})")["value"];
  };
  EXPECT_EQ(next("item", "key-a"), 1);
  EXPECT_EQ(next("item", "key-b"), 2);
  // A reference seen before gets its old value back even though key-b has moved the series on to
  // 2.
  EXPECT_EQ(next("item", "key-a"), 1);
  // Each series counts by itself, so the first "sar" value is 1 although "item" already stands at
  // 2.
  EXPECT_EQ(next("sar", "move-1"), 1);
  EXPECT_EQ(next("pchs", "P-1"), 10) << "after KRA's last purchase number";
  EXPECT_EQ(refused(master, "counter", R"({"series":"item"})"),
            std::make_pair(400, std::string("invalid")));
}

TEST_F(EtimsLedgerFakeTest, ClosesAPastDayOnceWithItsFigures) {
  const Install master = register_master();
  // Turning the clock back a day lets the test number documents that belong to a day already over,
  // which is the kind that can be closed.
  ledger.set_clock_offset(-24h);
  const std::string yesterday = kenya_day(ledger.now_ms());
  ok(master, "allocate", allocation("INV-1", "sale", 11600, 1600));
  ok(master, "allocate", allocation("INV-2", "sale", 5000, 690));
  ok(master, "allocate", allocation("CN-1", "credit_note", 2000, 276));
  ledger.set_clock_offset(0ms);
  ok(master, "allocate", allocation("INV-3"));  // today's: not in yesterday's figures

  const Json z = ok(master, "zreport", R"({"date":")" + yesterday + R"("})");
  EXPECT_EQ(names_of(z), (std::vector<std::string>{"rptNo", "closedAt", "day"}));
  // Registration gave 6 as the last report, so the first day closed is report 7.
  EXPECT_EQ(z["rptNo"], 7);
  const Json& day = z["day"];
  EXPECT_EQ(day["receipts"], 3);
  EXPECT_EQ(day["firstRcptNo"], 41);
  EXPECT_EQ(day["lastRcptNo"], 43);
  EXPECT_EQ(day["normal"]["count"], 2);
  // The two sales add up to 11600 + 5000 = 16600, with tax of 1600 + 690 = 2290. The credit note
  // is in the receipt count of 3 but has its amounts under "returns".
  EXPECT_EQ(day["normal"]["amountCents"], 16600);
  EXPECT_EQ(day["normal"]["taxCents"], 2290);
  EXPECT_EQ(day["returns"]["amountCents"], 2000);
  EXPECT_EQ(names_of(day["returns"]),
            (std::vector<std::string>{"count", "amountCents", "taxCents"}));
  // Closing the day again answers with the same report, closedAt included, and uses no new report
  // number, as the 8 below confirms.
  EXPECT_EQ(ok(master, "zreport", R"({"date":")" + yesterday + R"("})"), z);

  // A day without documents can be closed too. It takes the next report number and shows zero
  // receipts.
  const Json empty = ok(master, "zreport", R"({"date":"20200101"})");
  EXPECT_EQ(empty["rptNo"], 8);
  EXPECT_EQ(empty["day"]["receipts"], 0);
  // Today can still gain documents, so it cannot be closed.
  EXPECT_EQ(refused(master, "zreport", R"({"date":")" + kenya_day(ledger.now_ms()) + R"("})"),
            std::make_pair(400, std::string("day_open")));
  EXPECT_EQ(refused(master, "zreport", R"({"date":"2020-01-01"})"),
            std::make_pair(400, std::string("invalid")));
}

TEST_F(EtimsLedgerFakeTest, ItsClockCanBeTheTestsOwn) {
  std::int64_t now = 1'740'787'200'000;  // 2025-03-01 03:00 in Nairobi
  // The clock reads the variable through a reference, so changing it moves the ledger's time. The
  // variable ends with the test body, and the clock must not be read after that.
  ledger.set_clock([&now] { return now; });
  const Install master = register_master();
  ok(master, "allocate", allocation("INV-1"));
  EXPECT_EQ(refused(master, "zreport", R"({"date":"20250301"})"),
            std::make_pair(400, std::string("day_open")));
  // 21 hours after 03:00 is 00:00 on 2 March, the first moment at which 1 March is over.
  now += 21LL * 3'600'000;  // midnight
  EXPECT_EQ(ok(master, "zreport", R"({"date":"20250301"})")["day"]["receipts"], 1);
  // The given day is itself left out: with "before" at 20250302, the last day that can be listed
  // is 20250301.
  EXPECT_EQ(ok(master, "zreport/days", R"({"before":"20250302"})")["days"],
            Json::array({"20250301"}));
  // The test's clock stands at midnight on 2 March, and a day less is midnight on 1 March. Had the
  // offset replaced that clock, the day would come from the system's time.
  ledger.set_clock_offset(-24h);
  EXPECT_EQ(kenya_day(ledger.now_ms()), "20250301") << "the offset runs on the test's clock";
}

TEST_F(EtimsLedgerFakeTest, ServesTheCloudStationsDocumentsDigestsAndArchives) {
  const Install master = register_master();
  ledger.add_cloud_document("book-1", "doc-1", "ticket-1",
                            R"({"ref":"cloud_ab","kind":"sale","originalRef":null,"payload":{}})");
  const std::string access = R"({"bookId":"book-1","docId":"doc-1","ticket":"ticket-1"})";
  EXPECT_EQ(ok(master, "cloud/document", access)["document"]["ref"], "cloud_ab");
  EXPECT_EQ(
      refused(master, "cloud/document", R"({"bookId":"book-1","docId":"doc-1","ticket":"other"})"),
      std::make_pair(403, std::string("ticket")));

  // The digest is the one part that varies, so any difference between the answers below comes from
  // it.
  const auto cloud_allocation = [](const std::string& digest) {
    return R"({"bookId":"book-1","docId":"doc-1","ticket":"ticket-1","ref":"cloud_ab",)"
           R"("kind":"sale","amountCents":100,"taxCents":14,"cloudDigest":")" +
           digest + R"("})";
  };
  const Json numbered = ok(master, "cloud/allocate", cloud_allocation("d1"));
  EXPECT_EQ(numbered["ref"], "cloud_ab");
  EXPECT_EQ(ok(master, "cloud/allocate", cloud_allocation("d1")), numbered);
  // The reference is already numbered with digest d1. Another digest means other content, and it
  // is refused instead of being given the old numbers.
  EXPECT_EQ(refused(master, "cloud/allocate", cloud_allocation("d2")),
            std::make_pair(409, std::string("digest")));

  const Json before = ok(master, "cloud/receipt", R"({"ref":"cloud_ab"})");
  EXPECT_EQ(before["digest"], "d1");
  // Before anything is archived the field is missing altogether, not null or empty.
  EXPECT_FALSE(before.contains("archive"));
  ok(master, "cloud/archive", R"({"ref":"cloud_ab","archive":"{\"doc\":1}"})");
  // A second archive for the same reference replaces the first, as both checks below show.
  ok(master, "cloud/archive", R"({"ref":"cloud_ab","archive":"{\"doc\":2}"})");
  EXPECT_EQ(ok(master, "cloud/receipt", R"({"ref":"cloud_ab"})")["archive"], R"({"doc":2})");
  EXPECT_EQ(ledger.archive_of("cloud_ab"), R"({"doc":2})");
  // A reference that was never numbered is answered with 200 and no digest, not with an error.
  EXPECT_FALSE(ok(master, "cloud/receipt", R"({"ref":"cloud_cd"})").contains("digest"));

  const Json proof = ok(master, "cloud/proof", R"({"bookId":"book-1"})");
  EXPECT_EQ(names_of(proof), (std::vector<std::string>{"proof", "expiresAt"}));
  // Until this call any install could get a proof for the book. Naming another device as its
  // station shuts this one out.
  ledger.set_cloud_station("book-1", "dev-elsewhere");
  EXPECT_EQ(refused(master, "cloud/proof", R"({"bookId":"book-1"})"),
            std::make_pair(403, std::string("not_station")));
}

// The web service's check of a proof a station hands it: it names the book and
// the asking computer of its device, once, until it lapses, and never after the
// computer was removed.
TEST_F(EtimsLedgerFakeTest, AStationProofNamesItsComputerOnceUntilItLapses) {
  const Install master = register_master();
  const Install till = pair_till(master, "Back office");
  // Asks for a fresh proof each time, since a proof can be taken only once.
  const auto proof_of = [&](const Install& install, const std::string& book) {
    return ok(install, "cloud/proof", R"({"bookId":")" + book + R"("})")["proof"]
        .get<std::string>();
  };
  const std::string first = proof_of(till, "book-1");
  const std::optional<LedgerStationProof> named = ledger.take_station_proof(first);
  ASSERT_TRUE(named);
  EXPECT_EQ(named->book_id, "book-1");
  EXPECT_EQ(named->install_id, till.id);
  EXPECT_EQ(named->name, "Back office");
  EXPECT_EQ(named->serial, "SN-0001");
  EXPECT_EQ(named->tin, "P051234567X");
  EXPECT_EQ(named->bhf_id, "01");
  EXPECT_EQ(named->device_id, ledger.device_ids().at(0));
  EXPECT_FALSE(ledger.take_station_proof(first)) << "a proof is used once";
  EXPECT_FALSE(ledger.take_station_proof("proof-made-up"));

  const std::string lapsing = proof_of(master, "book-1");
  // Eleven minutes are enough to pass the proof's expiry. The offset stays in place for the rest
  // of the test.
  ledger.set_clock_offset(std::chrono::minutes(11));
  EXPECT_FALSE(ledger.take_station_proof(lapsing)) << "past its expiresAt";

  // Asked for after the clock was moved, so it has not expired. The refusal below can then come
  // only from removing the computer.
  const std::string removed = proof_of(till, "book-2");
  ok(master, "till/revoke", R"({"installId":")" + till.id + R"("})");
  EXPECT_FALSE(ledger.take_station_proof(removed)) << "the computer was removed since";
}

// With the books server known, a new cloud reference is numbered only once its
// book reserved the document under the station's ticket, with the book's
// fingerprint of the content the ledger read to the station; the book's refusal
// numbers nothing, and a repeated allocation of a numbered reference asks no more.
TEST_F(EtimsLedgerFakeTest, ACloudDocumentIsNumberedOnlyOnceItsBookReservedIt) {
  const Install master = register_master();
  LoopbackHttpsServer books(authority);
  // Guards "seen" and "refuse", which the handler uses on a server thread while the test uses them
  // on its own.
  std::mutex seen_lock;
  std::vector<std::pair<std::string, Json>> seen;  // authorization, body
  bool refuse = true;
  books.routes().Post("/v1/books/book-1/rpc", [&](const httplib::Request& in,
                                                  httplib::Response& out) {
    const std::lock_guard hold(seen_lock);
    seen.emplace_back(in.get_header_value("Authorization"), core::parse_json(in.body));
    out.status = refuse ? 400 : 200;
    out.set_content(refuse ? R"({"ok":false,"error":{"code":"INVALID_INPUT","message":"changed"}})"
                           : R"({"ok":true,"result":{}})",
                    "application/json");
  });
  books.start();
  // The books server presents a certificate of the test authority, and the ledger connects to it
  // by the name "localhost", so the call passes a real certificate check.
  ledger.set_books_server(
      {.host_name = "localhost", .port = books.port(), .ca_file = authority.ca_cert.string()});
  // The payload has 2.0 and puts "b" before "a". A ledger that wrote 2 or sorted the names would
  // get another fingerprint.
  const std::string document =
      R"({"ref":"cloud_ab","kind":"sale","originalRef":null,"payload":{"quantity":2.0,"b":1,"a":2}})";
  ledger.add_cloud_document("book-1", "doc-1", "ticket-1", document);
  const std::string allocation =
      R"({"bookId":"book-1","docId":"doc-1","ticket":"ticket-1","ref":"cloud_ab",)"
      R"("kind":"sale","amountCents":100,"taxCents":14,"cloudDigest":"d1"})";

  EXPECT_EQ(refused(master, "cloud/allocate", allocation),
            std::make_pair(403, std::string("book")));
  EXPECT_TRUE(ledger.device(ledger.device_ids().at(0))->refs.empty()) << "nothing was numbered";
  {
    // The scope frees the lock before the next allocation. The handler needs it to answer, and the
    // allocation waits for that answer, so holding it would block both.
    const std::lock_guard hold(seen_lock);
    refuse = false;
  }
  const Json numbered = ok(master, "cloud/allocate", allocation);
  EXPECT_EQ(numbered["ref"], "cloud_ab");
  // Gets the stored numbers back. The count of two calls below shows that the book was not asked a
  // third time.
  EXPECT_EQ(ok(master, "cloud/allocate", allocation), numbered);

  // The fingerprint is the book's: {kind, originalRef, input} in that order, the
  // payload as the book wrote it.
  const std::string fingerprint = core::to_hex_lower(
      core::sha256(R"({"kind":"sale","originalRef":null,"input":{"quantity":2.0,"b":1,"a":2}})"));
  const std::lock_guard hold(seen_lock);
  ASSERT_EQ(seen.size(), 2U)
      << "the refused allocation and the one that numbered asked the book; the repeat did not";
  for (const auto& [authorization, body] : seen) {
    EXPECT_EQ(authorization, "Bearer ticket-1");
    // The fingerprint is computed above from literal text, not with the ledger's own code, so the
    // comparison also checks how the ledger builds it.
    EXPECT_EQ(body, core::parse_json(R"({"method":"etimsStationReserve","args":["doc-1",")" +
                                     fingerprint + R"("]})"));
  }
}

TEST_F(EtimsLedgerFakeTest, ScriptedFailuresTakeThePlaceOfTheAnswerAndChangeNothing) {
  const Install master = register_master();
  // Failures scripted for the same path are used up in the order they were added, one per request:
  // the 503, then the malformed page, then the dropped connection.
  ledger.script("allocate", ScriptedFailure::http_status(503, R"({"error":"busy"})"));
  ledger.script("allocate", ScriptedFailure::malformed("<html>gateway</html>"));
  ledger.script("allocate", ScriptedFailure::dropped());
  // Built by hand so that the same bytes can be sent three times and the bare result examined, as
  // a dropped connection leaves no answer to parse.
  const std::string request =
      raw_post("/api/etims/ledger/allocate",
               {{"content-type", "application/json"}, {"authorization", master.authorization()}},
               allocation("INV-1"));
  const RawAnswer down = read_raw_answer(exchange_tls(ledger.port(), request, authority.ca_cert));
  EXPECT_EQ(down.status, 503);
  const RawAnswer page = read_raw_answer(exchange_tls(ledger.port(), request, authority.ca_cert));
  // The status is 200, so a client that looks only at the status would take this page for a good
  // answer.
  EXPECT_EQ(page.status, 200);
  EXPECT_TRUE(core::parse_json(page.body).is_discarded());
  EXPECT_EQ(exchange_tls(ledger.port(), request, authority.ca_cert), "");
  EXPECT_EQ(ok(master, "allocate", allocation("INV-2"))["numbers"]["invcNo"], 101)
      << "no scripted answer used a number";

  // Empties the list so that the delayed heartbeat is the first request counted and sits at index
  // 0.
  ledger.clear_requests();
  ledger.script("heartbeat", ScriptedFailure::delayed(1500ms));
  auto late = std::async(std::launch::async, [&] { return ok(master, "heartbeat", "{}"); });
  // Returns once the heartbeat has been recorded, which happens before its delay begins. The 1500
  // ms leave time to look at it unanswered.
  ASSERT_TRUE(ledger.wait_for_requests(1, 5s));
  EXPECT_EQ(ledger.requests()[0].status, 0) << "seen, not answered yet";
  // A delay alone does not replace the answer: the heartbeat succeeds when it is over. Waiting for
  // it here also makes the status 200 below certain.
  EXPECT_EQ(late.get()["role"], "master");
  const std::vector<LedgerRequest> seen = ledger.requests_to("heartbeat");
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].status, 200);
  EXPECT_EQ(seen[0].authorization, master.authorization());
}

TEST_F(EtimsLedgerFakeTest, SettingUpTheDeviceAgainRemovesTheOldMaster) {
  const Install first = register_master();
  const Install till = pair_till(first);
  ok(first, "allocate", allocation("INV-1"));
  // Registers the same device again with 100 as its last invoice, although INV-1 has already taken
  // 101.
  const Install second = register_master("100");
  EXPECT_EQ(refused(first, "heartbeat", "{}"), std::make_pair(401, std::string("revoked")));
  const Json state = ok(second, "heartbeat", "{}");
  EXPECT_EQ(state["role"], "master");
  // The till paired under the first master still works. It gets 102, as going back to 100 would
  // hand out 101 a second time.
  EXPECT_EQ(ok(till, "allocate", allocation("INV-2"))["numbers"]["invcNo"], 102)
      << "the series goes on past KRA's older last number";
}

}  // namespace
}  // namespace tavoro::fakes
