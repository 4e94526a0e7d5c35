// The trust settings a host hands the books in their written form: the keys as
// 64 hexadecimal characters each, the factory organisation as text or null.
#include <nlohmann/json.hpp>

#include "db/ext/ext.hpp"

namespace tavoro::db {
namespace {

// Gives 0 to 15 for a digit in either case and -1 for any other character, which callers must
// check before they combine digits.
int trust_hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Null gives an empty list, which trusts no key. One malformed key refuses the whole list, so a
// caller never gets part of it.
core::Result<std::vector<std::array<std::uint8_t, 32>>> read_trusted_keys(const core::Json& keys) {
  std::vector<std::array<std::uint8_t, 32>> read;
  if (keys.is_null()) return read;
  if (!keys.is_array()) return std::unexpected(core::fields_error());
  for (const core::Json& key : keys) {
    // The type test comes first because get_ref throws on a value that isn't a string. The exact
    // length keeps the indexes below in range, up to 2 * 31 + 1 = 63.
    if (!key.is_string() || key.get_ref<const std::string&>().size() != 64)
      return std::unexpected(core::fields_error());
    const std::string& hex = key.get_ref<const std::string&>();
    std::array<std::uint8_t, 32> bytes{};
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      const int high = trust_hex_digit(hex[2 * i]);
      const int low = trust_hex_digit(hex[2 * i + 1]);
      if (high < 0 || low < 0) return std::unexpected(core::fields_error());
      // Two digits make one byte: "a7" gives 10 * 16 + 7 = 167.
      bytes[i] = static_cast<std::uint8_t>(high * 16 + low);
    }
    read.push_back(bytes);
  }
  return read;
}

}  // namespace

core::Result<PackageTrust> read_package_trust(const core::Json& value) {
  if (!value.is_object()) return std::unexpected(core::fields_error());
  // Unknown names are refused, so a misspelt setting gives an error instead of passing for an
  // absent one.
  for (const auto& [key, member] : value.items()) {
    if (key != "makerKeys" && key != "factoryKeys" && key != "factoryOrg")
      return std::unexpected(core::fields_error());
  }
  // An absent member reads as null, so leaving a setting out and writing null mean the same: no
  // keys, or no factory organisation.
  const auto member = [&value](const char* key) {
    const auto found = value.find(key);
    return found == value.end() ? core::Json() : *found;
  };
  PackageTrust trust;
  trust.maker_keys = TAVORO_TRY(read_trusted_keys(member("makerKeys")));
  trust.factory_keys = TAVORO_TRY(read_trusted_keys(member("factoryKeys")));
  const core::Json org = member("factoryOrg");
  if (!org.is_null() && !org.is_string()) return std::unexpected(core::fields_error());
  if (org.is_string()) trust.factory_org = org.get<std::string>();
  return trust;
}

}  // namespace tavoro::db
