/*
 * Drives `check_envelope` with envelopes built in memory and compares the fault it returns with
 * the one expected. The manifest tests start from a valid manifest, change it and sign the result
 * afterwards, so the signature holds and the changed rule alone decides. The signature tests go
 * the other way and break the envelope, the signature or the signed text. Both sides use one
 * shared key, apart from the cases that bring another key or an unreadable one.
 */
#include "desktop/screens/bundle_manifest.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>

#include "core/json.hpp"
#include "fakes/bundle_service_fake.hpp"
#include "fakes/minisign_key.hpp"

namespace tavoro::desktop::screens {
namespace {

using Json = nlohmann::ordered_json;
using fakes::SignatureAlgorithm;

// The function-local static generates the key on the first call and returns the same one
// afterwards. With a new key on each call, the signature and the key it is checked with would not
// match.
const fakes::MinisignKey& manifest_signing_key() {
  static const fakes::MinisignKey key = fakes::MinisignKey::generate();
  return key;
}

// The signature covers the exact bytes of `manifest`, so the same string goes to the signer and
// into the envelope; dumping the JSON a second time with other settings would break it.
std::string envelope_of(const std::string& manifest,
                        SignatureAlgorithm algorithm = SignatureAlgorithm::Prehashed) {
  return fakes::bundle_envelope(manifest, manifest_signing_key().sign(manifest, algorithm));
}

// Holds two files of 15 and 14 bytes. Cases that count files or add up sizes have to include them
// or remove them first.
Json base_manifest() {
  return core::parse_json(fakes::bundle_manifest_json(
      "1.4.0", {{"index.html", "<!doctype html>"}, {"assets/app-1a2b.js", "console.log(1)"}}));
}

// Calls `check_envelope` rather than `verify_envelope`, because the latter drops the fault these
// tests compare.
std::expected<ActiveBundle, EnvelopeFault> check(const std::string& envelope) {
  return check_envelope(envelope, manifest_signing_key().public_key_setting());
}

// The default hash merely has the right form. The check sees an envelope and a key but no file
// contents, so nothing has to hash to it.
Json entry(std::uint64_t size, std::string sha256 = std::string(64, 'a')) {
  return Json{{"sha256", std::move(sha256)}, {"size", size}};
}

TEST(BundleEnvelope, AGoodSignatureYieldsTheBundle) {
  const auto bundle = check(envelope_of(base_manifest().dump()));
  ASSERT_TRUE(bundle.has_value());
  EXPECT_EQ(version_text(bundle->version), "1.4.0");
  ASSERT_EQ(bundle->files.size(), 2u);
  // `files` is a map ordered by path, so the asset comes first although the manifest was built
  // with index.html in front.
  EXPECT_EQ(bundle->files.begin()->first, "assets/app-1a2b.js");
  EXPECT_EQ(bundle->files.at("index.html"), (Entry{fakes::sha256_hex_of("<!doctype html>"), 15}));
}

// Each case breaks one thing, and the expected fault shows which stage stopped it. A different key
// id gives `KeyMismatch`, a foreign key under the right id gets as far as `BadSignature`, and an
// altered trusted comment leaves the manifest's own signature good and fails only at
// `BadGlobalSignature`.
TEST(BundleEnvelope, SignaturesAreCheckedBeforeTheManifestIsRead) {
  const std::string manifest = base_manifest().dump();
  const std::string signature = manifest_signing_key().sign(manifest);
  const auto other_key = fakes::MinisignKey::generate();
  // `from` has to occur in `text`: otherwise `find` yields npos and `replace` throws
  // `std::out_of_range`, so a case cannot silently run with unaltered input.
  auto replaced = [](std::string text, const std::string& from, const std::string& to) {
    return text.replace(text.find(from), from.size(), to);
  };
  struct Case {
    const char* name;
    std::string envelope;
    EnvelopeFault fault;
  };
  // For the three-line signature, `rfind` starts at `size() - 2` to step over a final line break;
  // it then finds the break before the fourth line, and the cut removes that line.
  const Case cases[] = {
      {"legacy signature over the raw data", envelope_of(manifest, SignatureAlgorithm::Legacy),
       EnvelopeFault::LegacySignature},
      {"another key", fakes::bundle_envelope(manifest, other_key.sign(manifest)),
       EnvelopeFault::KeyMismatch},
      {"another key claiming the maker's id",
       fakes::bundle_envelope(manifest,
                              other_key.with_key_id_of(manifest_signing_key()).sign(manifest)),
       EnvelopeFault::BadSignature},
      {"manifest altered after signing",
       fakes::bundle_envelope(replaced(manifest, "\"size\":15", "\"size\":16"), signature),
       EnvelopeFault::BadSignature},
      {"object hash altered after signing",
       fakes::bundle_envelope(replaced(manifest, fakes::sha256_hex_of("console.log(1)"),
                                       fakes::sha256_hex_of("console.log(2)")),
                              signature),
       EnvelopeFault::BadSignature},
      {"trusted comment altered",
       fakes::bundle_envelope(manifest, replaced(signature, "file:manifest", "file:other")),
       EnvelopeFault::BadGlobalSignature},
      {"signature file of three lines",
       fakes::bundle_envelope(manifest,
                              signature.substr(0, signature.rfind('\n', signature.size() - 2))),
       EnvelopeFault::BadSignatureFile},
      {"signature not base64", Json{{"manifest", manifest}, {"signature", "not base64!"}}.dump(),
       EnvelopeFault::BadSignatureFile},
      {"envelope with one member more",
       Json{{"manifest", manifest}, {"signature", fakes::base64_encode(signature)}, {"x", 1}}
           .dump(),
       EnvelopeFault::BadEnvelope},
      {"envelope without signature", Json{{"manifest", manifest}}.dump(),
       EnvelopeFault::BadEnvelope},
      {"manifest as an object",
       Json{{"manifest", base_manifest()}, {"signature", fakes::base64_encode(signature)}}.dump(),
       EnvelopeFault::BadEnvelope},
      {"not JSON", "{\"manifest\":", EnvelopeFault::BadEnvelope},
  };
  for (const Case& c : cases) {
    const auto result = check(c.envelope);
    // An ASSERT leaves the test here, which matters because calling `error()` on a result that
    // holds a bundle is undefined.
    ASSERT_FALSE(result.has_value()) << c.name;
    EXPECT_EQ(result.error(), c.fault) << c.name;
  }
}

// The carriage return must not end up in the trusted comment, since that text is part of what the
// global signature covers.
TEST(BundleEnvelope, SignatureFilesWithWindowsLineEndsAreRead) {
  const std::string manifest = base_manifest().dump();
  std::string signature = manifest_signing_key().sign(manifest);
  // Inserting "\r" at `at` moves the line break to `at + 1`, so the search resumes at `at + 2`.
  // Resuming one earlier would find the same break again without end.
  for (std::size_t at = signature.find('\n'); at != std::string::npos;
       at = signature.find('\n', at + 2)) {
    signature.insert(at, "\r");
  }
  EXPECT_TRUE(check(fakes::bundle_envelope(manifest, signature)).has_value());
}

TEST(BundleEnvelope, AnUnreadableConfiguredKeyTrustsNothing) {
  const std::string envelope = envelope_of(base_manifest().dump());
  const std::string file = manifest_signing_key().public_key_file();
  // The envelope itself is good, so the key alone causes the refusal. The last two keys are valid
  // base64: one lacks the comment line, the other has a key line of only two bytes, too short for
  // algorithm, key id and key.
  for (const std::string& key : {std::string(), std::string("not base64"),
                                 fakes::base64_encode(file.substr(file.find('\n') + 1)),
                                 fakes::base64_encode("untrusted comment: x\nRWQ=\n")}) {
    const auto result = check_envelope(envelope, key);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), EnvelopeFault::BadPublicKey);
  }
}

TEST(BundleEnvelope, ManifestRulesAreEnforced) {
  struct Case {
    const char* name;
    std::function<void(Json&)> change;
    std::optional<EnvelopeFault> fault;  // nothing: accepted
  };
  // 96 + 1 + 100 + 3 = 200 bytes, exactly the limit; one "x" in front makes the refused path of
  // 201.
  const std::string path_200 = std::string(96, 'a') + "/" + std::string(100, 'b') + ".js";
  ASSERT_EQ(path_200.size(), kMaxBundlePathBytes);
  // Limits are tried on both sides where that is possible. The value 4294967297 is 2^32 + 1: cut
  // to 32 bits it would become 1, the accepted `shellApi`, so it has to be refused before any
  // narrowing.
  const Case cases[] = {
      {"one member more", [](Json& m) { m["extra"] = 1; }, EnvelopeFault::BadManifest},
      {"createdAt missing", [](Json& m) { m.erase("createdAt"); }, EnvelopeFault::BadManifest},
      {"shellApi as text", [](Json& m) { m["shellApi"] = "1"; }, EnvelopeFault::BadManifest},
      {"shellApi past 32 bits", [](Json& m) { m["shellApi"] = 4294967297ULL; },
       EnvelopeFault::BadManifest},
      {"shellApi 2", [](Json& m) { m["shellApi"] = 2; }, EnvelopeFault::WrongShellApi},
      {"version not a version", [](Json& m) { m["version"] = "v1.4.0"; },
       EnvelopeFault::BadVersion},
      {"no index.html", [](Json& m) { m["files"].erase("index.html"); }, EnvelopeFault::NoIndex},
      {"entry with one member more", [](Json& m) { m["files"]["index.html"]["x"] = 1; },
       EnvelopeFault::BadManifest},
      {"negative size", [](Json& m) { m["files"]["index.html"]["size"] = -1; },
       EnvelopeFault::BadManifest},
      {"fractional size", [](Json& m) { m["files"]["index.html"]["size"] = 1.5; },
       EnvelopeFault::BadManifest},
      {"upper-case sha256",
       [](Json& m) { m["files"]["index.html"] = entry(1, std::string(64, 'A')); },
       EnvelopeFault::BadSha256},
      {"short sha256", [](Json& m) { m["files"]["index.html"] = entry(1, std::string(63, 'a')); },
       EnvelopeFault::BadSha256},
      {"a file of 33,554,433 bytes", [](Json& m) { m["files"]["big.bin"] = entry(33'554'433); },
       EnvelopeFault::FileTooLarge},
      {"a file of 33,554,432 bytes", [](Json& m) { m["files"]["big.bin"] = entry(33'554'432); },
       std::nullopt},
      {"sizes summing to 134,217,729",
       [](Json& m) {
         // Starting from an empty object makes the sum exact: 4 × 33,554,432 + 1 = 134,217,729,
         // one byte past the total. Each file stays within its own limit, so `FileTooLarge` cannot
         // be the answer.
         m["files"] = Json::object();
         m["files"]["index.html"] = entry(1);
         for (int i = 0; i < 4; ++i) m["files"]["f" + std::to_string(i)] = entry(33'554'432);
       },
       EnvelopeFault::TooLarge},
      {"sizes overflowing 64 bits",
       [](Json& m) {
         // With the 29 bytes of the base files the true sum is 2^64 + 29, which would wrap to a
         // harmless-looking 29. File "a" also breaks the single-file limit, so this case also
         // fixes that the overflow is reported first.
         m["files"]["a"] = entry(std::numeric_limits<std::uint64_t>::max());
         m["files"]["b"] = entry(1);
       },
       EnvelopeFault::SizeOverflow},
      {"5,001 files",
       [](Json& m) {
         // 4,999 new entries and the two of the base manifest make 5,001. Their size of 0 keeps
         // the total far from its limit.
         for (int i = 0; i < 4999; ++i) m["files"]["f" + std::to_string(i)] = entry(0);
       },
       EnvelopeFault::TooManyFiles},
      {"5,000 files",
       [](Json& m) {
         // Without the asset only index.html remains, so 4,999 more give exactly 5,000.
         m["files"].erase("assets/app-1a2b.js");
         for (int i = 0; i < 4999; ++i) m["files"]["f" + std::to_string(i)] = entry(0);
       },
       std::nullopt},
      {"a path of 200 bytes", [&](Json& m) { m["files"][path_200] = entry(0); }, std::nullopt},
      {"a path of 201 bytes", [&](Json& m) { m["files"]["x" + path_200] = entry(0); },
       EnvelopeFault::BadPath},
  };
  for (const Case& c : cases) {
    // A fresh copy for each case keeps one change from leaking into the next.
    Json manifest = base_manifest();
    c.change(manifest);
    // Signing comes after the change; the other way round, every changed manifest would end as
    // `BadSignature`.
    const auto result = check(envelope_of(manifest.dump()));
    if (!c.fault) {
      EXPECT_TRUE(result.has_value()) << c.name;
    } else {
      ASSERT_FALSE(result.has_value()) << c.name;
      EXPECT_EQ(result.error(), *c.fault) << c.name;
    }
  }
}

TEST(BundleEnvelope, HostilePathsAreRefused) {
  // Each path is tried twice, directly against the path rule and as a file of a signed manifest,
  // so the test also shows that the manifest check applies the rule.
  for (const std::string path :
       {"/etc/passwd", "../state.json", "assets/../../x", "a//b", "a/", "./a", "a/./b", "..",
        "a b.js", "a\\b.js", "C:/x.js", "C:x.js", "assets/app.js?x", "\xc3\xa9.js", "a\tb", ""}) {
    EXPECT_FALSE(is_bundle_path(path)) << path;
    Json manifest = base_manifest();
    manifest["files"][path] = entry(1);
    // By default `dump` throws on text that is not valid UTF-8; with `replace` such a path in the
    // list would still reach the check.
    const auto result =
        check(envelope_of(manifest.dump(-1, ' ', false, Json::error_handler_t::replace)));
    ASSERT_FALSE(result.has_value()) << path;
    EXPECT_EQ(result.error(), EnvelopeFault::BadPath) << path;
  }
  // Only the whole segments "." and ".." are refused, so "..." and "..b" are ordinary names, as is
  // one with a leading dot.
  for (const std::string path :
       {"index.html", "assets/app-1a2b.js", ".well-known/x", "a/b_c/d.e-f", "...", "a/..b"}) {
    EXPECT_TRUE(is_bundle_path(path)) << path;
  }
}

TEST(BundleEnvelope, TheLaterOfTwoEntriesForOnePathCounts) {
  const std::string later = fakes::sha256_hex_of("later");
  std::string manifest = base_manifest().dump();
  // The second entry is spliced in as text because assigning it through `Json` would overwrite the
  // first. With `files` as the last member, the dump's final two characters close `files` and the
  // manifest, so the insertion lands inside `files`.
  manifest.insert(manifest.size() - 2, ",\"index.html\":{\"sha256\":\"" + later + "\",\"size\":5}");
  const auto bundle = check(envelope_of(manifest));
  ASSERT_TRUE(bundle.has_value());
  EXPECT_EQ(bundle->files.at("index.html"), (Entry{later, 5}));
}

}  // namespace
}  // namespace tavoro::desktop::screens
