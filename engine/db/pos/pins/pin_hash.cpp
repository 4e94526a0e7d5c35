// Staff PIN hashes in the PHC string form of Argon2id.
#include "db/pos/pins/pin_hash.hpp"

#include <charconv>
#include <cstdint>
#include <span>
#include <vector>

#include "core/base64.hpp"
#include "core/seal/argon2id.hpp"
#include "core/sha256.hpp"

namespace tavoro::db {
namespace {

// SHA-256 gives 32 bytes and the salt takes the first 16. They print as 22 base64 characters
// without padding, against 43 for the 32-byte tag.
constexpr std::size_t kSaltBytes = 16;
constexpr core::seal::Argon2Params kPinParams{
    .memory_kib = 19'456, .passes = 2, .lanes = 1, .tag_size = 32};
// This text repeats the numbers of kPinParams, so the two must change together. A check runs with
// the numbers read back from the text, and if they differed from those the tag was made with, the
// right PIN would no longer match.
constexpr std::string_view kPhcPrefix = "$argon2id$v=19$m=19456,t=2,p=1$";

// A stored hash asks for at most this much work before it is counted as wrong
// rather than run: a damaged or planted row must not make a PIN check
// allocate gigabytes or spin for minutes.
constexpr std::uint32_t kMostMemoryKib = 262'144;
constexpr std::uint32_t kMostPasses = 16;
constexpr std::uint32_t kMostLanes = 16;
constexpr std::uint32_t kFewestTagBytes = 16;
constexpr std::uint32_t kMostTagBytes = 64;

std::string unpadded_base64(std::span<const std::uint8_t> bytes) {
  std::string text = core::base64_encode(bytes);
  while (text.ends_with('=')) text.pop_back();
  return text;
}

// Puts back the '=' that unpadded_base64 strips, because the padded form is what gets decoded. A
// 22-character salt leaves 2 over a multiple of 4 and gets two '='. A remainder of 1 holds only 6
// bits, less than a byte, so no encoder produces it.
std::optional<std::vector<std::uint8_t>> unpadded_base64_decode(std::string_view text) {
  if (text.empty() || text.size() % 4 == 1) return std::nullopt;
  std::string padded(text);
  while (padded.size() % 4 != 0) padded.push_back('=');
  return core::base64_decode(padded);
}

core::seal::ByteView bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Keeps empty fields, so n separators give n + 1 parts. The views point into the given text and
// are valid only as long as it is.
std::vector<std::string_view> split_fields(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

// Reads "m=19456" with key "m=" as 19456. The number must fill the rest of the field: "m=",
// "m=-1", "m=19456x" and a value beyond 32 bits all give nullopt.
std::optional<std::uint32_t> number_after(std::string_view field, std::string_view key) {
  if (!field.starts_with(key)) return std::nullopt;
  field.remove_prefix(key.size());
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
  if (error != std::errc() || end != field.data() + field.size() || field.empty()) {
    return std::nullopt;
  }
  return value;
}

// The parts of "$<algorithm>$v=<version>$m=<m>,t=<t>,p=<p>$<salt>$<hash>".
struct PhcHash {
  // A view into the stored text, unlike the salt and hash, which are owned copies. A PhcHash must
  // not outlive the string it was parsed from.
  std::string_view algorithm;
  std::uint32_t version = 0;
  core::seal::Argon2Params params;
  std::vector<std::uint8_t> salt;
  std::vector<std::uint8_t> hash;
};

std::optional<PhcHash> parse_phc(std::string_view stored) {
  const std::vector<std::string_view> parts = split_fields(stored, '$');
  // The text starts with '$', so its five separators give six parts and the first is empty.
  if (parts.size() != 6 || !parts[0].empty() || parts[1].empty()) return std::nullopt;
  PhcHash phc;
  phc.algorithm = parts[1];
  const std::optional<std::uint32_t> version = number_after(parts[2], "v=");
  const std::vector<std::string_view> costs = split_fields(parts[3], ',');
  if (!version || costs.size() != 3) return std::nullopt;
  const std::optional<std::uint32_t> memory = number_after(costs[0], "m=");
  const std::optional<std::uint32_t> passes = number_after(costs[1], "t=");
  const std::optional<std::uint32_t> lanes = number_after(costs[2], "p=");
  std::optional<std::vector<std::uint8_t>> salt = unpadded_base64_decode(parts[4]);
  std::optional<std::vector<std::uint8_t>> hash = unpadded_base64_decode(parts[5]);
  if (!memory || !passes || !lanes || !salt || !hash) return std::nullopt;
  phc.version = *version;
  // The tag size is not written in the text; it is the length of the decoded hash. The recomputed
  // tag therefore has the same length as the one it is compared with.
  phc.params = {.memory_kib = *memory,
                .passes = *passes,
                .lanes = *lanes,
                .tag_size = static_cast<std::uint32_t>(hash->size())};
  phc.salt = std::move(*salt);
  phc.hash = std::move(*hash);
  return phc;
}

// Decides whether a well-formed hash may be run; 0x13 is the 19 of "v=19". It has to be asked
// before argon2id, since the costs come from the stored row.
bool usable(const PhcHash& phc) {
  const core::seal::Argon2Params& p = phc.params;
  return phc.algorithm == "argon2id" && phc.version == 0x13 && core::seal::argon2_params_valid(p) &&
         p.memory_kib <= kMostMemoryKib && p.passes <= kMostPasses && p.lanes <= kMostLanes &&
         p.tag_size >= kFewestTagBytes && p.tag_size <= kMostTagBytes && phc.salt.size() >= 8;
}

}  // namespace

std::string hash_staff_pin(std::string_view pin, std::string_view fresh_id,
                           std::string_view staff_id) {
  // The person's id is part of the source, so two people given the same PIN and the same fresh id
  // still get different salts.
  std::string salt_source(fresh_id);
  salt_source += '|';
  salt_source += staff_id;
  const core::Sha256Digest digest = core::sha256(salt_source);
  const std::span<const std::uint8_t> salt(digest.data(), kSaltBytes);
  const core::seal::SecretBytes tag = core::seal::argon2id(bytes_of(pin), salt, kPinParams);
  std::string phc(kPhcPrefix);
  phc += unpadded_base64(salt);
  phc += '$';
  phc += unpadded_base64(tag.view());
  return phc;
}

core::Result<PinMatch> match_staff_pin(std::string_view pin, std::string_view stored) {
  const std::optional<PhcHash> phc = parse_phc(stored);
  if (!phc) return std::unexpected(core::storage_error());
  // The order separates damage from refusal: text that does not parse is an error, while text that
  // parses but is not usable counts as a wrong PIN.
  if (!usable(*phc)) return PinMatch::NoMatch;
  const core::seal::SecretBytes tag = core::seal::argon2id(bytes_of(pin), phc->salt, phc->params);
  return core::seal::equal_constant_time(tag.view(), phc->hash) ? PinMatch::Match
                                                                : PinMatch::NoMatch;
}

}  // namespace tavoro::db
