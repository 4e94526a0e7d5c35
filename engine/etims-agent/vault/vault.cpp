/*
 * Names a device's vault entries and converts its station keys to and from the JSON text stored
 * there. Reading walks the text member by member into optional slots, and the keys are handed out
 * together only when the three of them are present and not empty. Absent entries, failed reads and
 * broken texts are kept apart, so callers can tell a device that was not set up from a store that
 * cannot be read.
 */
#include "etims-agent/vault/vault.hpp"

#include <limits>

#include "etims-agent/json/json_cursor.hpp"
#include "etims-agent/json/ordered_writer.hpp"
#include "etims-agent/records/records.hpp"

namespace tavoro::etims {
namespace {

// Stored entries are found by these exact texts; after a change to either, keys_missing would
// report a device already set up as lacking its entries.
constexpr std::string_view kDeviceKeysPrefix = "etims-device:";
constexpr std::string_view kInstallTokenPrefix = "etims-install:";

// A text that held key bytes, zeroed before its buffer is given back.
class Scratch {
 public:
  ~Scratch() {
    // Volatile keeps the compiler from dropping writes to a buffer about to be released. The loop
    // covers the capacity, since bytes may remain beyond the current length.
    volatile char* bytes = text.data();
    for (std::size_t i = 0; i < text.capacity(); ++i) bytes[i] = 0;
  }
  std::string text;
};

struct KeysRead {
  std::optional<SecretText> cmc_key;
  std::optional<SecretText> sign_key;
  std::optional<SecretText> intrl_key;
  std::optional<std::uint32_t> key_version;
};

// One member of the keys object; false when the text is broken or a key is
// named twice or holds something other than a string.
bool read_member(JsonCursor& in, std::string_view name, KeysRead& keys) {
  std::optional<SecretText>* slot = name == "cmcKey"     ? &keys.cmc_key
                                    : name == "signKey"  ? &keys.sign_key
                                    : name == "intrlKey" ? &keys.intrl_key
                                                         : nullptr;
  if (slot != nullptr) {
    if (slot->has_value() || in.peek() != '"') return false;
    Scratch value;
    if (!in.read_string(value.text)) return false;
    *slot = SecretText(value.text);
    return true;
  }
  const char next = in.peek();
  if (name == "keyVersion" && (next == '-' || (next >= '0' && next <= '9'))) {
    JsonCursor::Number number;
    if (!in.read_number(number)) return false;
    // A number that does not fit leaves the slot as it was, so -1 or 1.5 ends up as version 1,
    // while 0 is kept.
    if (number.whole && number.integer >= 0 &&
        number.integer <= std::numeric_limits<std::uint32_t>::max()) {
      keys.key_version = static_cast<std::uint32_t>(number.integer);
    }
    return true;
  }
  // Unknown members, and a keyVersion that is not a number, are passed over without failing the
  // read.
  return in.skip_value();
}

bool read_keys_object(JsonCursor& in, KeysRead& keys) {
  if (!in.enter() || !in.expect('{')) return false;
  if (!in.take('}')) {
    do {
      std::string name;
      if (!in.read_string(name) || !in.expect(':') || !read_member(in, name, keys)) return false;
    } while (in.take(','));
    if (!in.expect('}')) return false;
  }
  in.leave();
  // Anything after the closing brace makes the whole text unreadable.
  return in.at_end();
}

bool usable(const std::optional<SecretText>& key) {
  return key && !key->view().empty();
}

}  // namespace

std::string device_keys_entry(std::string_view device_id) {
  return std::string(kDeviceKeysPrefix).append(device_id);
}

std::string install_token_entry(std::string_view device_id) {
  return std::string(kInstallTokenPrefix).append(device_id);
}

SecretText write_vault_keys(const StationKeys& keys) {
  // Doubling leaves room for a two-character escape per key character. Names, punctuation and a
  // ten-digit version take at most 64 of the 96 when written without spaces.
  JsonWriter out;
  // Room for every byte up front, so no growth leaves a copy of a key behind.
  out.reserve(2 * (keys.cmc_key.view().size() + keys.sign_key.view().size() +
                   keys.intrl_key.view().size()) +
              96);
  out.begin_object();
  out.plain_key("cmcKey");
  out.string(keys.cmc_key.view());
  out.plain_key("signKey");
  out.string(keys.sign_key.view());
  out.plain_key("intrlKey");
  out.string(keys.intrl_key.view());
  out.plain_key("keyVersion");
  out.integer(keys.key_version);
  out.end_object();
  return SecretText(out.take());
}

AgentResult<StationKeys> read_vault_keys(std::string_view text) {
  JsonCursor in(text, kMaxRecordDepth);
  KeysRead keys;
  if (!read_keys_object(in, keys) || !usable(keys.cmc_key) || !usable(keys.sign_key) ||
      !usable(keys.intrl_key)) {
    return std::unexpected(EtimsAgentError::keychain_unavailable());
  }
  return StationKeys{std::move(*keys.cmc_key), std::move(*keys.sign_key),
                     std::move(*keys.intrl_key), keys.key_version.value_or(1)};
}

AgentResult<StationKeys> etims_vault_keys(Vault& vault, std::string_view device_id) {
  auto stored = vault.vault_get(device_keys_entry(device_id));
  // The store's own error passes through unchanged; only an entry known to be absent becomes
  // NOT_CONFIGURED.
  if (!stored) return std::unexpected(std::move(stored).error());
  if (!stored->has_value()) return std::unexpected(EtimsAgentError::not_configured());
  return read_vault_keys((*stored)->view());
}

bool keys_missing(Vault& vault, std::string_view device_id) {
  auto token = vault.vault_get(install_token_entry(device_id));
  // A failed token read does not settle the answer: the keys are still looked up, and their
  // absence alone gives true. Only presence counts, so an entry with broken text is not missing.
  if (token && !token->has_value()) return true;
  auto keys = vault.vault_get(device_keys_entry(device_id));
  return keys && !keys->has_value();
}

}  // namespace tavoro::etims
