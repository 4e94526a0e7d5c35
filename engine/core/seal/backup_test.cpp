/*
 * Seals small backups from fixed random seeds and checks what opening, reading and refusing them
 * gives back. Several cases start from make_backup, which draws a recovery key, builds a patterned
 * book and seals it at the cheapest cost; the case then damages a copy of the file or tries
 * another secret and compares the error code. Much of this pins the line between INVALID_BACKUP
 * and WRONG_SECRET. The last two cases leave whole files aside and exercise a single slot and the
 * recovery key's form.
 */
#include "core/seal/backup.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <random>
#include <set>
#include <string>

#include "core/seal/blake2b.hpp"

namespace tavoro::core::seal {
namespace {

// Seeded so a failure repeats; the real sources are the host's and the browser's.
RandomFill seeded_random(std::uint64_t seed) {
  // The engine sits behind a shared_ptr because a std::function may be copied: every copy then
  // goes on along one stream instead of repeating the same bytes from an engine of its own.
  auto rng = std::make_shared<std::mt19937_64>(seed);
  return [rng](std::span<std::uint8_t> out) {
    for (auto& b : out) {
      b = static_cast<std::uint8_t>((*rng)());
    }
  };
}

// The smallest cost Argon2id allows, so a test can open a file hundreds of times.
constexpr BackupCost kTestCost{.memory_kib = 8, .passes = 1};
// Lower case with spaces, so not in the recovery key's form: opening with it tries the passphrase
// slot alone.
constexpr std::string_view kBackupPassphrase = "correct horse battery staple";

Json backup_header() {
  return Json{{"createdAt", "2026-03-01T09:30:00Z"},
              {"appVersion", "1.4.0"},
              {"packId", "ke"},
              {"companyName", "Wanjiru's Café"}};
}

// A repeatable pattern: 7, 38, 69 and so on, wrapping at 256 (index 9 gives 286, stored as 30). As
// 31 is odd, the first 256 bytes all differ, so a shifted stretch shows.
Bytes backup_book(std::size_t size) {
  Bytes book(size);
  for (std::size_t i = 0; i < size; ++i) {
    book[i] = static_cast<std::uint8_t>(i * 31 + 7);
  }
  return book;
}

struct SealedBackup {
  std::string recovery_key;
  Bytes book;
  Bytes file;
};

// The seed is fixed and the braces evaluate left to right, so the recovery key takes the first
// random bytes: every call returns the same key, whatever the book's size, and sealing draws from
// the bytes after it.
SealedBackup make_backup(std::size_t book_size) {
  const RandomFill random = seeded_random(42);
  SealedBackup b{generate_recovery_key(random), backup_book(book_size), {}};
  b.file = *encrypt_backup(b.book, backup_header(), kBackupPassphrase, b.recovery_key, random,
                           kTestCost);
  return b;
}

std::string lower_ascii(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
  }
  return text;
}

TEST(Backup, OpensWithEitherSecretAndShowsItsHeaderWithout) {
  const SealedBackup b = make_backup(5000);
  EXPECT_EQ(decrypt_backup(b.file, kBackupPassphrase), b.book);
  EXPECT_EQ(decrypt_backup(b.file, b.recovery_key), b.book);
  // The key was generated in upper case; this opens because a secret in its form is upper-cased
  // before it is tried.
  EXPECT_EQ(decrypt_backup(b.file, lower_ascii(b.recovery_key)), b.book);
  EXPECT_EQ(read_backup_meta(b.file), backup_header());
  // An empty book is still a backup.
  const RandomFill random = seeded_random(1);
  const Bytes empty =
      *encrypt_backup({}, backup_header(), "pass phrase", b.recovery_key, random, kTestCost);
  EXPECT_EQ(decrypt_backup(empty, b.recovery_key), Bytes{});
}

TEST(Backup, WrongSecretsSayWrongSecret) {
  const SealedBackup b = make_backup(100);
  std::string other_key = b.recovery_key;
  // Swaps the first symbol for another of the alphabet, so the key keeps its form and goes through
  // both attempts, as recovery key and as passphrase, before it is refused.
  other_key[0] = other_key[0] == 'A' ? 'B' : 'A';
  // An empty secret is refused for sealing, but on opening it is just a wrong one like the other
  // near misses here.
  for (const std::string& secret : {std::string("correct horse battery stapler"), std::string(""),
                                    other_key, std::string(kBackupPassphrase.substr(0, 10)),
                                    lower_ascii(std::string(kBackupPassphrase)) + "X"}) {
    const auto opened = decrypt_backup(b.file, secret);
    ASSERT_FALSE(opened) << secret;
    EXPECT_EQ(error_code(opened.error()), "WRONG_SECRET") << secret;
    EXPECT_EQ(error_message(opened.error()),
              "That passphrase or recovery key didn't open this backup. Check it and try again.");
  }
}

TEST(Backup, PassphraseShapedLikeARecoveryKeyStillOpens) {
  const RandomFill random = seeded_random(5);
  const std::string recovery_key = generate_recovery_key(random);
  // Has the form but holds I, L, O and U, which a generated key does not, and is in lower case.
  // The upper-cased try at the recovery slot fails, and the passphrase slot opens only if the text
  // is then used as typed.
  const std::string passphrase = "abcd-efgh-ijkl-mnop-qrst-uvwx-yz01-2345";
  const Bytes file = *encrypt_backup(backup_book(10), backup_header(), passphrase, recovery_key,
                                     random, kTestCost);
  EXPECT_EQ(decrypt_backup(file, passphrase), backup_book(10));
}

TEST(Backup, EveryChangedByteFailsToOpen) {
  const SealedBackup b = make_backup(24);
  for (std::size_t i = 0; i < b.file.size(); ++i) {
    Bytes changed = b.file;
    changed[i] ^= 0x01;
    for (const std::string_view secret : {kBackupPassphrase, std::string_view(b.recovery_key)}) {
      const auto opened = decrypt_backup(changed, secret);
      ASSERT_FALSE(opened) << "byte " << i;
      // A slot's bytes too: a damaged file is never taken for a wrong secret.
      EXPECT_EQ(error_code(opened.error()), "INVALID_BACKUP") << "byte " << i;
    }
  }
}

TEST(Backup, DamagedOrForeignFilesAreInvalid) {
  const SealedBackup b = make_backup(24);
  const auto invalid = [](ByteView file) {
    const auto meta = read_backup_meta(file);
    const auto opened = decrypt_backup(file, kBackupPassphrase);
    return !meta && error_code(meta.error()) == "INVALID_BACKUP" && !opened &&
           error_code(opened.error()) == "INVALID_BACKUP";
  };
  EXPECT_TRUE(invalid({}));
  EXPECT_TRUE(invalid(ByteView(b.file).first(15)));
  // 24 bytes of book and 16 of tag: one short of the tag is no backup at all.
  EXPECT_TRUE(invalid(ByteView(b.file).first(b.file.size() - 25)));
  // Cut inside the book, its header still reads but it does not open.
  const ByteView cut = ByteView(b.file).first(b.file.size() - 1);
  // The missing byte belongs to the book's tag, after everything the digest covers. Digest and
  // slot still pass, so it is the book that fails to open, and that counts as a damaged file
  // rather than a wrong secret.
  EXPECT_TRUE(read_backup_meta(cut));
  EXPECT_EQ(error_code(decrypt_backup(cut, kBackupPassphrase).error()), "INVALID_BACKUP");
  const std::string sqlite = "SQLite format 3";
  EXPECT_TRUE(invalid(Bytes(sqlite.begin(), sqlite.end())));
  Bytes newer = b.file;
  newer[8] = 3;  // a format this version does not know
  EXPECT_TRUE(invalid(newer));
  Bytes huge_header = b.file;
  // Byte 14 is the third of the little-endian header length, so this adds 0x7f0000, over eight
  // million, to a field limited to 65536.
  huge_header[14] = 0x7f;
  EXPECT_TRUE(invalid(huge_header));
  // A slot asking for more than the reader allows is refused before any work.
  Bytes greedy = b.file;
  greedy[16 + backup_header().dump().size() + 16 + 3] = 0x10;  // 256 GiB
  const auto opened = decrypt_backup(greedy, kBackupPassphrase);
  ASSERT_FALSE(opened);
  EXPECT_EQ(error_code(opened.error()), "INVALID_BACKUP");
  EXPECT_EQ(error_message(opened.error()),
            "This backup couldn't be opened. Choose another Tavoro backup and try again.");
}

// A file of the first format, written before files carried their digest, by the
// writer of that time: somebody's books, which must still open.
TEST(Backup, AFileOfTheFirstFormatStillOpens) {
  constexpr std::string_view kFirstFormat =
      "5441564f524f424b010000005c0000007b22637265617465644174223a22323032362d30332d30315430393a"
      "33303a30305a222c2261707056657273696f6e223a22312e342e30222c227061636b4964223a226b65222c22"
      "636f6d70616e794e616d65223a2244756b61227d666ffc7e4a281c9e93f6a1f4b4db32840800000001000000"
      "01000000c009ef047d3dba489c44dcce3658e6a96b4bd75439ffdc851db9c94eb3b4a83c2e6d81fe8e66cee5"
      "a3322fdea09f3eaa7095a63826eb6c4acff25d5faaea756dc3f901178565770680762d220800000001000000"
      "010000006d58645d21d07b62cc474e25e349b19bc9c3a86b1791df6000852c83276de2fab1a0a958be4d362d"
      "868a9a309ac692f7e638d042f2a30309fc29a8f0305dff2f06d868ee6b196047f784a42e57266e66c42244bd"
      "60eda668105c65c1a474edcc7e4c";
  Bytes file;
  for (std::size_t i = 0; i < kFirstFormat.size(); i += 2) {
    file.push_back(
        static_cast<std::uint8_t>(std::stoi(std::string(kFirstFormat.substr(i, 2)), nullptr, 16)));
  }
  ASSERT_EQ(file[8], 1);
  const std::string_view book = "book of v1";
  for (const std::string_view secret :
       {kBackupPassphrase, std::string_view("MXHC-XXPX-DJ0M-DRF4-7VRP-ZZGR-S5PR-3TRP")}) {
    const auto opened = decrypt_backup(file, secret);
    ASSERT_TRUE(opened) << secret;
    EXPECT_EQ(std::string(opened->begin(), opened->end()), book);
  }
  EXPECT_EQ((*read_backup_meta(file))["companyName"], "Duka");
  EXPECT_EQ(error_code(decrypt_backup(file, "not the passphrase").error()), "WRONG_SECRET");
  // The last byte lies in the book's tag. With no digest in this format, the slot opens first and
  // the book's own tag reports the damage.
  Bytes changed = file;
  changed.back() ^= 0x01;
  EXPECT_EQ(error_code(decrypt_backup(changed, kBackupPassphrase).error()), "INVALID_BACKUP");
}

// Writes a field of the passphrase slot and the file's digest again, as a
// forger would, so that the slot itself is what the reader meets.
void store_slot_field(Bytes& file, std::size_t offset, std::uint32_t value) {
  // For a header of n bytes the slots start at 16 + n; two slots of 88 and the nonce of 12 put the
  // digest at 204 + n.
  const std::size_t slots_at = 16 + backup_header().dump().size();
  store_le32(file.data() + slots_at + offset, value);
  const std::size_t digest_at = slots_at + 2 * kWrappedKeySize + 12;
  // The digest covers everything before itself, so it has to be computed after the field is
  // stored, or the file would be refused as damaged before its slot is looked at.
  const Bytes digest = blake2b(32, ByteView(file).first(digest_at));
  std::ranges::copy(digest, file.begin() + static_cast<std::ptrdiff_t>(digest_at));
}

TEST(Backup, ASlotMayAskNoMoreThanTheWriterUses) {
  const SealedBackup b = make_backup(24);
  struct Case {
    std::size_t offset;  // in the passphrase slot: memory 16, passes 20, lanes 24
    std::uint32_t value;
    std::string_view code;
  };
  // Up to the writer's cost the slot is worked on and its tag (over the changed
  // cost) fails like a wrong secret; above it the file is refused unworked.
  const Case cases[] = {
      {16, kBackupCost.memory_kib, "WRONG_SECRET"},
      {16, kBackupCost.memory_kib + 1, "INVALID_BACKUP"},
      {20, kBackupCost.passes, "WRONG_SECRET"},
      {20, kBackupCost.passes + 1, "INVALID_BACKUP"},
      {24, 2, "INVALID_BACKUP"},
  };
  for (const Case& c : cases) {
    // Each row starts from an intact file, so one field alone is out of place. Only the passphrase
    // slot is altered, and this passphrase leads to no other.
    Bytes crafted = b.file;
    store_slot_field(crafted, c.offset, c.value);
    const auto opened = decrypt_backup(crafted, kBackupPassphrase);
    ASSERT_FALSE(opened) << c.offset << " " << c.value;
    EXPECT_EQ(error_code(opened.error()), c.code) << c.offset << " " << c.value;
  }
}

TEST(Backup, RefusesToSealWithoutUsableSecretsOrHeader) {
  const RandomFill random = seeded_random(3);
  const std::string key = generate_recovery_key(random);
  const Bytes book = backup_book(4);
  struct Case {
    Json header;
    std::string passphrase;
    std::string recovery_key;
  };
  // One fault per row: a header that is an array, an empty passphrase, a key without the form, a
  // key cut from 39 characters to 34 (seven groups of the eight), and a header whose value alone
  // fills the 65536 bytes, so that its JSON punctuation takes it over.
  const Case cases[] = {
      {Json::array(), "pass phrase", key},
      {backup_header(), "", key},
      {backup_header(), "pass phrase", "not a recovery key"},
      {backup_header(), "pass phrase", key.substr(0, 34)},
      {Json{{"companyName", std::string(kMaxBackupHeaderSize, 'x')}}, "pass phrase", key},
  };
  for (const Case& c : cases) {
    const auto file =
        encrypt_backup(book, c.header, c.passphrase, c.recovery_key, random, kTestCost);
    ASSERT_FALSE(file) << c.passphrase << " / " << c.recovery_key;
    EXPECT_EQ(error_code(file.error()), "INVALID_INPUT");
  }
}

TEST(Backup, WrappedKeyOpensOnlyWithItsSecret) {
  const RandomFill random = seeded_random(9);
  const Bytes data_key = backup_book(32);
  const Bytes slot = wrap_key(data_key, "secret", random, kTestCost);
  ASSERT_EQ(slot.size(), kWrappedKeySize);
  const auto opened = unwrap_key(slot, "secret");
  ASSERT_TRUE(opened);
  EXPECT_EQ(Bytes(opened->data(), opened->data() + opened->size()), data_key);
  // Differs only in case: a slot takes the secret as given, and the upper-casing of recovery keys
  // belongs to decrypt_backup.
  EXPECT_EQ(error_code(unwrap_key(slot, "Secret").error()), "WRONG_SECRET");
  EXPECT_EQ(error_code(unwrap_key(ByteView(slot).first(91), "secret").error()), "INVALID_BACKUP");
  // Each wrap takes a fresh salt and nonce.
  EXPECT_NE(wrap_key(data_key, "secret", random, kTestCost), slot);
}

TEST(RecoveryKey, FormAndAlphabet) {
  const RandomFill random = seeded_random(17);
  std::set<std::string> seen;
  std::set<char> symbols;
  for (int i = 0; i < 200; ++i) {
    const std::string key = generate_recovery_key(random);
    ASSERT_TRUE(is_recovery_key_form(key)) << key;
    for (std::size_t at = 0; at < key.size(); ++at) {
      if (at % 5 != 4) {
        EXPECT_EQ(std::string_view("ILOU").find(key[at]), std::string_view::npos) << key;
        symbols.insert(key[at]);
      }
    }
    seen.insert(key);
  }
  EXPECT_EQ(seen.size(), 200U);
  EXPECT_EQ(symbols.size(), 32U);  // every symbol turns up, so no bits are lost

  struct FormCase {
    std::string_view text;
    bool is_key;
  };
  // The form is looser than what is generated: I, L, O and U pass and so does lower case, while
  // the length, the hyphens' places and the characters between them are strict.
  const FormCase forms[] = {
      {"ABCD-EFGH-JKMN-PQRS-TVWX-YZ01-2345-6789", true},
      {"abcd-efgh-ijkl-mnop-qrst-uvwx-yz01-2345", true},
      {"ABCD-EFGH-JKMN-PQRS-TVWX-YZ01-2345-678", false},
      {"ABCD-EFGH-JKMN-PQRS-TVWX-YZ01-2345-67890", false},
      {"ABCD EFGH JKMN PQRS TVWX YZ01 2345 6789", false},
      {"ABCD-EFGH-JKMN-PQRS-TVWX-YZ01-2345-67_9", false},
      {"ABCDEFGHJKMNPQRSTVWXYZ0123456789", false},
      {"", false},
  };
  for (const auto& [text, is_key] : forms) {
    EXPECT_EQ(is_recovery_key_form(text), is_key) << text;
  }
}

}  // namespace
}  // namespace tavoro::core::seal
