/*
 * Checks BLAKE2b, Argon2id and the ChaCha20-Poly1305 AEAD in two ways: against fixed vectors, and
 * against libcrypto or the argon2 library on generated inputs. The helpers at the top build inputs
 * and wrap the two libraries so that their results come back as Bytes, laid out like the engine's
 * own output and comparable with EXPECT_EQ. Generated inputs come from generators with a fixed
 * seed, so a failing case repeats on the next run.
 */
#include <argon2.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "core/seal/argon2id.hpp"
#include "core/seal/blake2b.hpp"
#include "core/seal/chacha20_poly1305.hpp"
#include "core/seal/seal_bytes.hpp"

namespace tavoro::core::seal {
namespace {

// Reads two digits per byte, so "0f10" gives 15 and 16. A trailing odd digit is dropped without an
// error, and std::stoi throws when a pair does not start with a hexadecimal digit.
Bytes primitives_from_hex(std::string_view hex) {
  Bytes out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    out.push_back(static_cast<std::uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  }
  return out;
}

Bytes primitives_text(std::string_view text) {
  return Bytes(text.begin(), text.end());
}

// Takes one draw per byte and keeps its low 8 bits. The shared generator moves on with each call,
// so reordering calls in a test changes the inputs that follow.
Bytes primitives_random(std::mt19937_64& rng, std::size_t size) {
  Bytes out(size);
  for (auto& b : out) {
    b = static_cast<std::uint8_t>(rng());
  }
  return out;
}

Bytes openssl_blake2b512(const Bytes& data) {
  Bytes out(64);
  unsigned int size = 0;
  EXPECT_EQ(EVP_Digest(data.data(), data.size(), out.data(), &size, EVP_blake2b512(), nullptr), 1);
  return out;
}

// Gives ciphertext followed by the 16-byte tag, the layout aead_seal returns, so the two can be
// compared whole.
Bytes openssl_aead_seal(const Bytes& key, const Bytes& nonce, const Bytes& plain,
                        const Bytes& associated) {
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  Bytes out(plain.size() + 16);
  int len = 0;
  EXPECT_EQ(EVP_EncryptInit_ex(ctx, EVP_chacha20_poly1305(), nullptr, key.data(), nonce.data()), 1);
  // A null output buffer marks this input as associated data, which has to go in before any
  // plaintext.
  EXPECT_EQ(
      EVP_EncryptUpdate(ctx, nullptr, &len, associated.data(), static_cast<int>(associated.size())),
      1);
  EXPECT_EQ(EVP_EncryptUpdate(ctx, out.data(), &len, plain.data(), static_cast<int>(plain.size())),
            1);
  // The cipher is a stream cipher, so finishing adds no ciphertext and the tag can sit right at
  // plain.size(). The tag can be read only after this call.
  EXPECT_EQ(EVP_EncryptFinal_ex(ctx, out.data() + len, &len), 1);
  EXPECT_EQ(EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_AEAD_GET_TAG, 16, out.data() + plain.size()), 1);
  EVP_CIPHER_CTX_free(ctx);
  return out;
}

// The secret and associated data are taken by value because the context wants mutable pointers.
// The password and salt are const_cast instead, which holds as long as the zero-initialised flags
// do not ask the library to clear its inputs.
Bytes reference_argon2id(const Bytes& password, const Bytes& salt, const Argon2Params& p,
                         Bytes secret = {}, Bytes associated = {}) {
  Bytes out(p.tag_size);
  argon2_context ctx{};
  ctx.out = out.data();
  ctx.outlen = p.tag_size;
  ctx.pwd = const_cast<std::uint8_t*>(password.data());
  ctx.pwdlen = static_cast<std::uint32_t>(password.size());
  ctx.salt = const_cast<std::uint8_t*>(salt.data());
  ctx.saltlen = static_cast<std::uint32_t>(salt.size());
  ctx.secret = secret.empty() ? nullptr : secret.data();
  ctx.secretlen = static_cast<std::uint32_t>(secret.size());
  ctx.ad = associated.empty() ? nullptr : associated.data();
  ctx.adlen = static_cast<std::uint32_t>(associated.size());
  ctx.t_cost = p.passes;
  ctx.m_cost = p.memory_kib;
  ctx.lanes = p.lanes;
  // The lane count changes the tag but the thread count does not, so one thread serves for all
  // shapes.
  ctx.threads = 1;
  ctx.version = ARGON2_VERSION_13;
  EXPECT_EQ(argon2_ctx(&ctx, Argon2_id), ARGON2_OK);
  return out;
}

Bytes to_bytes(const std::array<std::uint8_t, 16>& a) {
  return Bytes(a.begin(), a.end());
}

// SecretBytes wipes its buffer on destruction and has no comparison operator. When the argument is
// a temporary, it lives until the end of the full expression, so the copy is made before the wipe.
Bytes secret_copy(const SecretBytes& s) {
  return Bytes(s.data(), s.data() + s.size());
}

TEST(SealBlake2b, PublishedVectorAndLongInputsMatchLibcrypto) {
  EXPECT_EQ(
      blake2b(64, primitives_text("abc")),
      primitives_from_hex("ba80a53f981c4d0d6a2797b69f12f6e94c212f14685ac4b74b12bb6fdbffa2d1"
                          "7d87c5392aab792dc252d5de4533cc9518d38aa8dbf1925ab92386edd4009923"));
  std::mt19937_64 rng(7);
  // Sizes around the 128-byte block, where the last-block flag goes wrong.
  for (std::size_t size :
       std::vector<std::size_t>{0, 1, 127, 128, 129, 255, 256, 257, 1000, 70000}) {
    const Bytes data = primitives_random(rng, size);
    EXPECT_EQ(blake2b(64, data), openssl_blake2b512(data)) << size << " bytes";
    // Fed in uneven pieces, the stream gives the same digest.
    Blake2b h(64);
    // Each piece is 1 to 200 bytes, capped at what is left, so pieces can end inside, on or past a
    // 128-byte block edge. For size 0 the loop does not run, which tests finish without any
    // update.
    for (std::size_t at = 0; at < size;) {
      const std::size_t take = std::min<std::size_t>(1 + (rng() % 200), size - at);
      h.update(ByteView(data).subspan(at, take));
      at += take;
    }
    Bytes pieces(64);
    h.finish(pieces.data());
    EXPECT_EQ(pieces, blake2b(64, data)) << size << " bytes";
  }
}

TEST(SealArgon2id, PublishedVector) {
  // RFC 9106 §5.3: 4 lanes, 32 KiB, 3 passes, with secret and associated data.
  const Argon2Params params{.memory_kib = 32, .passes = 3, .lanes = 4, .tag_size = 32};
  const Bytes tag = secret_copy(
      argon2id(Bytes(32, 0x01), Bytes(16, 0x02), params, Bytes(8, 0x03), Bytes(12, 0x04)));
  EXPECT_EQ(
      tag, primitives_from_hex("0d640df58d78766c08c037a34a8b53c9d01ef0452d75b65eb52520e96b01e659"));
}

TEST(SealArgon2id, MatchesReferenceLibraryOnRandomInputs) {
  std::mt19937_64 rng(11);
  struct Shape {
    std::uint32_t memory_kib, passes, lanes, tag_size;
  };
  // One lane and several; memory that is not a multiple of 4 × lanes; tags
  // shorter and longer than one BLAKE2b output; enough blocks per segment (over
  // 128) to need a second address block.
  const Shape shapes[] = {{8, 1, 1, 32},   {64, 2, 1, 4},    {97, 1, 3, 64},
                          {256, 3, 2, 65}, {1024, 1, 1, 32}, {600, 2, 4, 100}};
  // Argon2 rounds memory down to a multiple of 4 × lanes: 97 KiB with 3 lanes uses 96 blocks, and
  // 600 with 4 lanes uses 592. With 1024 KiB and one lane, a segment has 1024 / 4 = 256 blocks,
  // which is past the 128 that one address block serves.
  for (const Shape& s : shapes) {
    const Argon2Params params{s.memory_kib, s.passes, s.lanes, s.tag_size};
    const Bytes password = primitives_random(rng, rng() % 40);
    // Salts run from 8 to 31 bytes, as the reference library refuses fewer than 8. The password
    // and associated data may be empty, and the secret is empty in about one case of three.
    const Bytes salt = primitives_random(rng, 8 + rng() % 24);
    const Bytes secret = primitives_random(rng, rng() % 3 == 0 ? 0 : 16);
    const Bytes ad = primitives_random(rng, rng() % 20);
    EXPECT_EQ(secret_copy(argon2id(password, salt, params, secret, ad)),
              reference_argon2id(password, salt, params, secret, ad))
        << s.memory_kib << " KiB, " << s.passes << " passes, " << s.lanes << " lanes";
  }
}

// The accepted set sits on the lower edge for memory and tag size. Memory is judged per lane: two
// lanes need 16 KiB, so 15 fails although it would do for one.
TEST(SealArgon2id, ParameterLimits) {
  EXPECT_TRUE(argon2_params_valid({8, 1, 1, 4}));
  EXPECT_FALSE(argon2_params_valid({7, 1, 1, 32}));   // under 8 KiB per lane
  EXPECT_FALSE(argon2_params_valid({15, 1, 2, 32}));  // same, two lanes
  EXPECT_FALSE(argon2_params_valid({64, 0, 1, 32}));  // no pass
  EXPECT_FALSE(argon2_params_valid({64, 1, 0, 32}));  // no lane
  EXPECT_FALSE(argon2_params_valid({64, 1, 1, 3}));   // tag too short
}

// The key, nonce and associated data are shared by the tests below and are const, so a test that
// alters one works on a copy.
const Bytes kAeadKey =
    primitives_from_hex("808182838485868788898a8b8c8d8e8f909192939495969798999a9b9c9d9e9f");
const Bytes kAeadNonce = primitives_from_hex("070000004041424344454647");
const Bytes kAeadAd = primitives_from_hex("50515253c0c1c2c3c4c5c6c7");
constexpr std::string_view kAeadPlain =
    "Ladies and Gentlemen of the class of '99: If I could offer you only one tip for the future, "
    "sunscreen would be it.";

// The 114 bytes of plaintext give 130 sealed bytes; the last literal of the expected value is the
// tag.
TEST(SealAead, PublishedVector) {
  // RFC 8439 §2.8.2.
  const Bytes sealed = aead_seal(kAeadKey, kAeadNonce, primitives_text(kAeadPlain), kAeadAd);
  EXPECT_EQ(sealed,
            primitives_from_hex(
                "d31a8d34648e60db7b86afbc53ef7ec2a4aded51296e08fea9e2b5a736ee62d63dbea45e8ca96712"
                "82fafb69da92728b1a71de0a9e060b2905d6a5b67ecd3b3692ddbd7f2d778b8c9803aee328091b58"
                "fab324e4fad675945585808b4831d7bc3ff4def08e4b7a9de576d26586cec64b6116"
                "1ae10b594f09e26a7e902ecbd0600691"));
  EXPECT_EQ(aead_open(kAeadKey, kAeadNonce, sealed, kAeadAd), primitives_text(kAeadPlain));
}

TEST(SealAead, PolyVectorWithCarryPastTheModulus) {
  // RFC 8439 §2.5.2, then a key whose sum reaches 2^130 - 5 so the final
  // reduction has to choose h - p (test vector 6 of §A.3).
  EXPECT_EQ(to_bytes(poly1305(primitives_from_hex("85d6be7857556d337f4452fe42d506a80103808a"
                                                  "fb0db2fd4abff6af4149f51b"),
                              primitives_text("Cryptographic Forum Research Group"))),
            primitives_from_hex("a8061dc1305136c6c22b8baf0c0127a9"));
  // Here r is 2 and the added half of the key is 0. The block of 0xff bytes with its extra high
  // bit is 2^129 - 1; doubled it is 2^130 - 2, and taking away 2^130 - 5 leaves 3, the expected
  // tag.
  EXPECT_EQ(
      to_bytes(poly1305(primitives_from_hex("0200000000000000000000000000000000000000000000000000"
                                            "000000000000"),
                        Bytes(16, 0xff))),
      primitives_from_hex("03000000000000000000000000000000"));
}

TEST(SealAead, MatchesLibcryptoOnRandomInputs) {
  std::mt19937_64 rng(13);
  // The sizes surround the 16-byte Poly1305 block and the 64-byte ChaCha20 block; 4099 is 64 full
  // key stream blocks and 3 bytes more.
  for (std::size_t size : std::vector<std::size_t>{0, 1, 15, 16, 17, 63, 64, 65, 1000, 4099}) {
    const Bytes key = primitives_random(rng, 32);
    const Bytes nonce = primitives_random(rng, 12);
    const Bytes plain = primitives_random(rng, size);
    const Bytes ad = primitives_random(rng, rng() % 40);
    const Bytes sealed = aead_seal(key, nonce, plain, ad);
    EXPECT_EQ(sealed, openssl_aead_seal(key, nonce, plain, ad)) << size << " bytes";
    EXPECT_EQ(aead_open(key, nonce, sealed, ad), plain);
  }
}

TEST(SealAead, AnyChangeIsRefused) {
  const Bytes sealed = aead_seal(kAeadKey, kAeadNonce, primitives_text(kAeadPlain), kAeadAd);
  for (std::size_t i = 0; i < sealed.size(); ++i) {
    // A fresh copy per round keeps the change to a single bit. The index runs over ciphertext and
    // tag alike, so both are covered.
    Bytes bad = sealed;
    bad[i] ^= 0x01;
    EXPECT_FALSE(aead_open(kAeadKey, kAeadNonce, bad, kAeadAd)) << "byte " << i;
  }
  for (std::size_t i = 0; i < kAeadAd.size(); ++i) {
    Bytes ad = kAeadAd;
    ad[i] ^= 0x80;
    EXPECT_FALSE(aead_open(kAeadKey, kAeadNonce, sealed, ad)) << "associated byte " << i;
  }
  Bytes other_key = kAeadKey;
  other_key[31] ^= 1;
  EXPECT_FALSE(aead_open(other_key, kAeadNonce, sealed, kAeadAd));
  // Fifteen bytes cannot hold a tag at all. In the next case the length is plausible, but the last
  // 16 bytes now start one byte early, in the ciphertext.
  EXPECT_FALSE(aead_open(kAeadKey, kAeadNonce, ByteView(sealed).first(15), kAeadAd));
  EXPECT_FALSE(aead_open(kAeadKey, kAeadNonce, ByteView(sealed).first(sealed.size() - 1), kAeadAd));
}

TEST(SealBytes, ConstantTimeComparisonAndWiping) {
  const Bytes a = {1, 2, 3};
  EXPECT_TRUE(equal_constant_time(a, Bytes{1, 2, 3}));
  EXPECT_FALSE(equal_constant_time(a, Bytes{1, 2, 4}));
  EXPECT_FALSE(equal_constant_time(a, Bytes{1, 2}));
  // Two empty spans count as equal: the sizes match and no byte sets a difference.
  EXPECT_TRUE(equal_constant_time({}, {}));
  Bytes key = {9, 9, 9};
  wipe(key);
  // Wiping zeroes the contents but keeps the size, so three zero bytes remain.
  EXPECT_EQ(key, (Bytes{0, 0, 0}));
}

}  // namespace
}  // namespace tavoro::core::seal
