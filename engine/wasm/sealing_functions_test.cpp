// The sealing module's requests and the core module's backup functions through
// their function tables, at the smallest Argon2id cost; the built module's Vitest
// run covers the real cost and the memory handshake.
#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <random>
#include <string>

#include "wasm/core_calls.hpp"
#include "wasm/module_request.hpp"
#include "wasm/sealing_calls.hpp"

namespace tavoro::wasm {
namespace {

using core::Json;
using core::seal::Bytes;

// Holds an apostrophe and a non-ASCII letter, so the header test also shows that such text comes
// back unchanged.
constexpr std::string_view kMeta =
    R"({"createdAt":"2026-03-01T09:30:00Z","appVersion":"0.3.0","packId":"ke","companyName":"Mama's Café"})";
// Eight groups of four in which each character appears once; the letters I, L, O and U are absent.
constexpr std::string_view kRecoveryKey = "ABCD-EFGH-JKMN-PQRS-TVWX-YZ01-2345-6789";

// Each call restarts the generator at seed 7, so every context built here draws the same bytes.
// The generator sits behind a shared_ptr so that copies of the fill function advance one sequence
// instead of each replaying it.
SealingContext test_context() {
  auto rng = std::make_shared<std::mt19937_64>(7);
  return SealingContext{.random =
                            [rng](std::span<std::uint8_t> out) {
                              for (auto& b : out) b = static_cast<std::uint8_t>((*rng)());
                            },
                        .cost = {.memory_kib = 8, .passes = 1}};
}

struct SealingAnswer {
  Json reply;
  Bytes bytes;
};

// Arguments travel as JSON text while the payload goes in and out as raw bytes beside it, so a
// result has two halves to check. The default context is built anew for each call, so no call
// depends on the draws of an earlier one.
SealingAnswer sealing_call(std::string_view name, const Json& args, const Bytes& input,
                           const SealingContext& context = test_context()) {
  SealingAnswer answer;
  answer.reply =
      core::parse_json(run_sealing_request(name, args.dump(), input, context, answer.bytes));
  return answer;
}

// A reply without an error gives an empty text rather than throwing, so a call that wrongly
// succeeds fails the comparison with its expected code.
std::string error_code_of(const SealingAnswer& answer) {
  return answer.reply.value("/error/code"_json_pointer, std::string());
}

// The bytes wrap modulo 256 (index 20 gives 260, stored as 4) and repeat only every 256 bytes, so
// lost or shifted content shows up in a comparison.
Bytes sample_book() {
  Bytes book(5000);
  for (std::size_t i = 0; i < book.size(); ++i) book[i] = static_cast<std::uint8_t>(i * 13);
  return book;
}

Bytes sealed_book() {
  return sealing_call("encryptBackup",
                      Json::array({core::parse_json(kMeta), "river stone lamp", kRecoveryKey}),
                      sample_book())
      .bytes;
}

TEST(SealingModule, BackupOpensWithEitherSecretAndRefusesAWrongOne) {
  const Bytes file = sealed_book();
  // Stops here if sealing failed, since a refused call would otherwise surface later as a
  // confusing decryption error.
  ASSERT_GT(file.size(), sample_book().size());
  // The third secret is the recovery key in lower case, which must open the file just as the
  // upper-case form does.
  const std::string secrets[] = {"river stone lamp", std::string(kRecoveryKey),
                                 "abcd-efgh-jkmn-pqrs-tvwx-yz01-2345-6789"};
  for (const std::string& secret : secrets) {
    const SealingAnswer opened = sealing_call("decryptBackup", Json::array({secret}), file);
    EXPECT_EQ(opened.reply, core::parse_json(R"({"value":null})")) << secret;
    EXPECT_EQ(opened.bytes, sample_book()) << secret;
  }
  // The passphrase without its last word: a partial match must be refused, and no bytes may come
  // out with the error.
  const SealingAnswer wrong = sealing_call("decryptBackup", Json::array({"river stone"}), file);
  EXPECT_EQ(error_code_of(wrong), "WRONG_SECRET");
  EXPECT_TRUE(wrong.bytes.empty());
}

TEST(SealingModule, ReadsTheHeaderWithoutSecretsAndRefusesAChangedOne) {
  Bytes file = sealed_book();
  // The page sends the file's first bytes as a list of numbers.
  const auto meta = [](const Bytes& bytes) {
    return core::parse_json(
        run_module_request(core_functions(), "readBackupMeta", Json::array({Json(bytes)}).dump()));
  };
  // Both sides are parsed before comparing, so spacing and key order in the reply don't matter.
  EXPECT_EQ(meta(file), core::parse_json(std::string(R"({"value":)") + std::string(kMeta) + "}"));
  EXPECT_EQ(meta(Bytes(file.begin(), file.begin() + 20))["error"]["code"], "INVALID_BACKUP");

  // Flips one bit. Even with the right passphrase the answer must be INVALID_BACKUP, not
  // WRONG_SECRET, so damage isn't reported as a mistyped secret.
  file[20] ^= 1;  // inside the header's JSON text
  EXPECT_EQ(error_code_of(sealing_call("decryptBackup", Json::array({"river stone lamp"}), file)),
            "INVALID_BACKUP");
}

TEST(SealingModule, WarmsUpWithoutAnAnswer) {
  const SealingAnswer warmed = sealing_call("warmUp", Json::array(), {});
  EXPECT_EQ(warmed.reply, core::parse_json(R"({"value":null})"));
  EXPECT_TRUE(warmed.bytes.empty());
}

TEST(SealingModule, KeySlotsRoundTrip) {
  const Bytes data_key(32, 0x5A);
  const SealingAnswer slot = sealing_call("wrapKey", Json::array({"pass"}), data_key);
  // Asserted before unwrapping, so a slot of the wrong size ends the test here.
  ASSERT_EQ(slot.bytes.size(), core::seal::kWrappedKeySize);
  EXPECT_EQ(sealing_call("unwrapKey", Json::array({"pass"}), slot.bytes).bytes, data_key);
  EXPECT_EQ(error_code_of(sealing_call("unwrapKey", Json::array({"other"}), slot.bytes)),
            "WRONG_SECRET");
}

TEST(SealingModule, RefusesBadCalls) {
  // The wrapKey row with 31 bytes is one short of the 32-byte key the round trip uses. The two
  // encryptBackup rows each spoil one argument, first the metadata and then the recovery key, and
  // keep the other valid.
  const struct {
    std::string_view name;
    Json args;
    Bytes input;
    std::string code;
  } cases[] = {
      {"sealBatch", Json::array(), {}, "INVALID_INPUT"},
      {"wrapKey", Json::array({"pass"}), Bytes(31), "INVALID_INPUT"},
      {"wrapKey", Json::array({""}), Bytes(32), "INVALID_INPUT"},
      {"encryptBackup", Json::array({Json::object(), "p", kRecoveryKey}), {}, "INVALID_INPUT"},
      {"encryptBackup",
       Json::array({core::parse_json(kMeta), "p", "not a key"}),
       {},
       "INVALID_INPUT"},
      {"decryptBackup", Json::array({"p"}), Bytes(40), "INVALID_BACKUP"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(error_code_of(sealing_call(c.name, c.args, c.input)), c.code) << c.name;
  }
}

TEST(SealingModule, RecoveryKeysComeFromTheCoreModule) {
  const Json reply =
      core::parse_json(run_module_request(core_functions(), "generateRecoveryKey", "[]"));
  const std::string key = reply["value"].get<std::string>();
  EXPECT_EQ(core::parse_json(run_module_request(core_functions(), "isRecoveryKeyForm",
                                                Json::array({key}).dump())),
            core::parse_json(R"({"value":true})"));
  // A second call must give a different key, so a fixed or reseeded source would fail here.
  EXPECT_NE(key, core::parse_json(
                     run_module_request(core_functions(), "generateRecoveryKey", "[]"))["value"]
                     .get<std::string>());
}

}  // namespace
}  // namespace tavoro::wasm
