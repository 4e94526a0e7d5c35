// Package provenance against keys made for each test run: no key is built in.
#include <gtest/gtest.h>
#include <sodium.h>

#include <nlohmann/json.hpp>

#include "core/json_text.hpp"
#include "core/sha256.hpp"
#include "db/base/testing/books_fixture.hpp"
#include "db/ext/ext.hpp"
#include "ext/manifest_hash.hpp"

namespace tavoro::db {
namespace {

// An Ed25519 key pair. The public half has the array type the trust lists hold, so a test can put
// it straight into maker_keys or factory_keys.
struct SigningKey {
  std::array<std::uint8_t, 32> public_key{};
  std::array<std::uint8_t, crypto_sign_SECRETKEYBYTES> secret_key{};
};

SigningKey new_signing_key() {
  SigningKey key;
  // sodium_init returns 0 the first time, 1 when the library is already set up and -1 on failure.
  // Several tests call this in one process, so 1 has to pass as well. EXPECT is used because
  // ASSERT can't return from a function that yields a value.
  EXPECT_EQ(sodium_init() >= 0, true);
  crypto_sign_keypair(key.public_key.data(), key.secret_key.data());
  return key;
}

// The test books keep UTC, so their today is the clock's date.
core::Result<std::string> utc_clock_day(BooksContext& books) {
  // The first ten characters of the clock's text are its date, such as "2024-03-01". A clock that
  // can't be read passes its error on to the caller.
  const std::string now = TAVORO_TRY(clock_now_text(books));
  return now.substr(0, 10);
}

class PackageSignatureTest : public test_support::BooksTest {
 protected:
  // A package whose provenance covers its content, signed with the key.
  core::Json signed_package(const SigningKey& key, std::string_view org = "acme",
                            std::string_view expires = "2024-03-01") {
    core::Json package = {{"format", 1},
                          {"manifest", {{"id", "x.fleet"}, {"version", "1.0.0"}}},
                          {"docs", core::Json::object()}};
    // The hash covers these four members and not the whole package. The package carries no tests,
    // yet an empty list is hashed for them, so verification has to treat absent tests as [] to
    // reach the same hash.
    core::Json content = {{"format", package["format"]},
                          {"manifest", package["manifest"]},
                          {"tests", core::Json::array()},
                          {"docs", package["docs"]}};
    const std::string hash = *ext::canonical_sha256(content);
    // The signed message is not the provenance itself: it adds a purpose, which the package
    // doesn't carry, and leaves out the signature. A change to a member here must be matched in
    // the provenance below, or the signature no longer fits what the package says.
    core::Json message = {{"purpose", "tavoro-block/1"},
                          {"by", "maker"},
                          {"org", org},
                          {"catalogue", 44},
                          {"engine", "1.0"},
                          {"sha256", hash},
                          {"expires", expires}};
    // A signature covers bytes, not JSON values, so the message is signed in its canonical text,
    // which the verifying side can rebuild exactly.
    const std::string bytes = *ext::canonical_json(message);
    std::array<std::uint8_t, crypto_sign_BYTES> signature{};
    // The length output may be null because a detached signature always fills crypto_sign_BYTES,
    // 64 bytes, which become 128 hexadecimal characters in the provenance.
    crypto_sign_detached(signature.data(), nullptr,
                         reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                         key.secret_key.data());
    package["provenance"] = {{"by", "maker"},     {"org", org},
                             {"catalogue", 44},   {"engine", "1.0"},
                             {"sha256", hash},    {"signature", core::to_hex_lower(signature)},
                             {"expires", expires}};
    return package;
  }

  core::Result<PackageSigner> verify(const core::Json& package) {
    return verify_package_signature(*ctx, package, utc_clock_day);
  }
};

// The tests compare code and message together. Four of these refusals share the code
// PACKAGE_UNSIGNED, so only the message shows which check refused the package.
const core::EngineError kNoSignature{"PACKAGE_UNSIGNED", "This package carries no signature."};
const core::EngineError kChanged{"PACKAGE_INVALID", "This package changed after it was signed."};
const core::EngineError kUnreadable{"PACKAGE_UNSIGNED", "This package's signature can't be read."};
const core::EngineError kUntrusted{
    "PACKAGE_UNSIGNED",
    "This package is not signed by Morvanta or by the factory for this business."};
const core::EngineError kOtherBusiness{
    "PACKAGE_UNSIGNED",
    "This package was made for another business. Submit it through the factory again."};
const core::EngineError kExpired{"PACKAGE_EXPIRED", "This factory package has expired."};

TEST_F(PackageSignatureTest, AMakerSignatureVerifiesOnlyUnderATrustedKey) {
  const SigningKey maker = new_signing_key();
  // The organisation matches no setting and the date is long past, so the success further down
  // also shows that neither is held against a maker's package.
  const core::Json package = signed_package(maker, "anyone", "2001-01-01");
  // A new desktop trusts no key.
  EXPECT_EQ(verify(package).error(), kUntrusted);
  // A trusted key that did not sign the package gives the same refusal as no key at all.
  set_package_trust(*ctx, {.maker_keys = {new_signing_key().public_key},
                           .factory_keys = {},
                           .factory_org = std::nullopt});
  EXPECT_EQ(verify(package).error(), kUntrusted);
  // The signing key stands second, so verification has to try the whole list and not just its
  // first key.
  set_package_trust(*ctx, {.maker_keys = {new_signing_key().public_key, maker.public_key},
                           .factory_keys = {},
                           .factory_org = std::nullopt});
  // The maker's packages never expire.
  EXPECT_EQ(verify(package), PackageSigner::Maker);
  EXPECT_EQ(package_signer_name(*verify(package)), "morvanta");

  // The same signature in upper case still verifies; a changed one does not.
  core::Json upper = package;
  std::string text = upper["provenance"]["signature"].get<std::string>();
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  upper["provenance"]["signature"] = text;
  EXPECT_EQ(verify(upper), PackageSigner::Maker);
  core::Json forged = package;
  text = forged["provenance"]["signature"].get<std::string>();
  // The first digit becomes '1' if it was '0' and '0' otherwise, so it always differs but is still
  // hexadecimal. The refusal is therefore about trust and not about an unreadable signature.
  text[0] = text[0] == '0' ? '1' : '0';
  forged["provenance"]["signature"] = text;
  EXPECT_EQ(verify(forged).error(), kUntrusted);
}

TEST_F(PackageSignatureTest, TheProvenanceMustReadAndStillCoverThePackage) {
  const SigningKey maker = new_signing_key();
  set_package_trust(
      *ctx, {.maker_keys = {maker.public_key}, .factory_keys = {}, .factory_org = std::nullopt});
  const core::Json good = signed_package(maker);
  // One change to a good package and its expected outcome: a refusal, or nullopt when the package
  // must still verify as the maker's. The name is printed when a case fails.
  struct Case {
    const char* name;
    std::function<void(core::Json&)> change;
    std::optional<core::EngineError> refusal;
  };
  const Case cases[] = {
      {"no provenance", [](core::Json& p) { p.erase("provenance"); }, kNoSignature},
      {"an eighth member", [](core::Json& p) { p["provenance"]["extra"] = 1; }, kNoSignature},
      {"a member of another type", [](core::Json& p) { p["provenance"]["catalogue"] = "44"; },
       kNoSignature},
      {"a blank signature", [](core::Json& p) { p["provenance"]["signature"] = "  "; },
       kNoSignature},
      {"a manifest that gained a member", [](core::Json& p) { p["manifest"]["name"] = "F"; },
       kChanged},
      {"an upper-case hash",
       [](core::Json& p) {
         // The stored hash is compared as exact text, so upper case counts as a change, although
         // the signature's own digits may be in either case.
         std::string hash = p["provenance"]["sha256"].get<std::string>();
         for (char& c : hash) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
         p["provenance"]["sha256"] = hash;
       },
       kChanged},
      {"a signature one short",
       [](core::Json& p) {
         // Leaves 127 of the 128 characters.
         p["provenance"]["signature"] = p["provenance"]["signature"].get<std::string>().substr(1);
       },
       kUnreadable},
      {"a trailing space",
       [](core::Json& p) {
         p["provenance"]["signature"] = p["provenance"]["signature"].get<std::string>() + " ";
       },
       kUnreadable},
      {"a pair that is not hexadecimal",
       [](core::Json& p) {
         std::string text = p["provenance"]["signature"].get<std::string>();
         // The length stays at 128, so only the digit check can refuse this. Index 5 is the second
         // digit of the third byte, and 'g' is the first letter past the hexadecimal ones.
         text[5] = 'g';
         p["provenance"]["signature"] = text;
       },
       kUnreadable},
      {"other members are not covered", [](core::Json& p) { p["notes"] = "added later"; },
       std::nullopt},
      {"absent tests hash as an empty list",
       [](core::Json& p) { p["tests"] = core::Json::array(); }, std::nullopt},
  };
  for (const Case& c : cases) {
    // Each case starts from a fresh copy, so changes don't add up from one case to the next.
    core::Json package = good;
    c.change(package);
    const auto answer = verify(package);
    if (c.refusal) {
      EXPECT_EQ(answer.error(), *c.refusal) << c.name;
    } else {
      EXPECT_EQ(answer, PackageSigner::Maker) << c.name;
    }
  }
}

TEST_F(PackageSignatureTest, AFactoryPackageIsForThisBusinessAndExpiresAfterItsLastDay) {
  const SigningKey factory = new_signing_key();
  set_package_trust(
      *ctx, {.maker_keys = {}, .factory_keys = {factory.public_key}, .factory_org = "acme"});
  // The books' clock reads 2024-03-01.
  EXPECT_EQ(verify(signed_package(factory, "acme", "2024-03-01")), PackageSigner::Factory);
  // A time after the date is accepted, and the package lasts through that day.
  EXPECT_EQ(verify(signed_package(factory, "acme", "2024-03-01T23:59:59Z")),
            PackageSigner::Factory);
  EXPECT_EQ(verify(signed_package(factory, "acme", "2024-02-29")).error(), kExpired);
  // The month lacks its zero, so the date is refused although 31 March is still ahead. Compared as
  // plain text it would pass, since "2024-3" sorts after "2024-0".
  EXPECT_EQ(verify(signed_package(factory, "acme", "2024-3-31")).error(), kExpired);
  // The date lies well ahead, so the organisation alone causes this refusal.
  EXPECT_EQ(verify(signed_package(factory, "other", "2030-01-01")).error(), kOtherBusiness);
  // With no organisation set, even a package signed by a trusted factory key counts as made for
  // another business.
  set_package_trust(
      *ctx, {.maker_keys = {}, .factory_keys = {factory.public_key}, .factory_org = std::nullopt});
  EXPECT_EQ(verify(signed_package(factory, "acme", "2030-01-01")).error(), kOtherBusiness);
}

TEST(PackageText, IsReadWithTheEnginesReaderWithinItsLimits) {
  const core::EngineError unreadable{"PACKAGE_INVALID", "This package could not be read."};
  // One byte over 1024 * 1024 = 1,048,576. Blank text isn't JSON either, so the "too large"
  // message shows that size is checked before reading.
  EXPECT_EQ(read_package_value(std::string(1'048'577, ' ')).error(),
            (core::EngineError{"PACKAGE_INVALID", "This package is too large."}));
  EXPECT_EQ(read_package_value("{\"format\": 1,}").error(), unreadable);
  const std::size_t allowed = core::kMaxJsonDepth;
  // Arrays nested exactly to the limit are read, and one level more is refused. Reading alone
  // doesn't ask for an object, so a bare array will do here.
  EXPECT_TRUE(read_package_value(std::string(allowed, '[') + std::string(allowed, ']')));
  EXPECT_EQ(
      read_package_value(std::string(allowed + 1, '[') + std::string(allowed + 1, ']')).error(),
      unreadable);
}

}  // namespace
}  // namespace tavoro::db
