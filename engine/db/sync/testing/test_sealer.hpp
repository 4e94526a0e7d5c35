// A host's sealer as tests give it to a book: the plain text scrambled under a
// key of the device, tagged with that device, so a value sealed on one device
// does not open on another, and the stored text never holds the plain one.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "db/base/sync/sync_key.hpp"

namespace tavoro::db::test_support {

inline std::string scrambled(std::string_view text, std::string_view device) {
  std::string out(text);
  for (std::size_t i = 0; i < out.size(); ++i) {
    out[i] = static_cast<char>(out[i] ^ (device[i % device.size()] | 0x40));
  }
  return out;
}

inline std::string to_hex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    out += kDigits[byte >> 4];
    out += kDigits[byte & 15];
  }
  return out;
}

inline std::optional<std::string> from_hex(std::string_view text) {
  if (text.size() % 2 != 0) return std::nullopt;
  const auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  std::string out;
  for (std::size_t i = 0; i < text.size(); i += 2) {
    const int high = digit(text[i]);
    const int low = digit(text[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    out += static_cast<char>(high * 16 + low);
  }
  return out;
}

inline MetaSealer test_meta_sealer(std::string device) {
  MetaSealer sealer;
  sealer.seal = [device](std::string_view meta_key,
                         std::string_view plain) -> core::Result<std::string> {
    return device + "/" + std::string(meta_key) + "/" + to_hex(scrambled(plain, device));
  };
  sealer.open = [device](std::string_view meta_key,
                         std::string_view sealed) -> core::Result<std::optional<std::string>> {
    const std::string prefix = device + "/" + std::string(meta_key) + "/";
    if (!sealed.starts_with(prefix)) return std::optional<std::string>();
    const auto bytes = from_hex(sealed.substr(prefix.size()));
    if (!bytes) return std::optional<std::string>();
    return std::optional<std::string>(scrambled(*bytes, device));
  };
  return sealer;
}

}  // namespace tavoro::db::test_support
