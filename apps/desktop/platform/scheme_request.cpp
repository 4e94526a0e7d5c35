// Header look-ups of scheme requests and responses.
#include "desktop/platform/scheme_request.hpp"

#include <algorithm>
#include <cctype>

namespace tavoro::desktop::platform {
namespace {

// Sizes are compared first because `std::equal` reads as many characters of `b` as `a` has.
bool same_name(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           // `std::tolower` is undefined for negative values, which a plain char above 127 can be.
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

// The first match wins, and the pointer holds only until the list changes.
const std::string* find_header(const HeaderList& headers, std::string_view name) {
  for (const auto& [key, value] : headers) {
    if (same_name(key, name)) return &value;
  }
  return nullptr;
}

void set_header(HeaderList& headers, std::string_view name, std::string value) {
  // Every spelling goes before the new entry is appended, leaving exactly one.
  std::erase_if(headers, [&](const auto& header) { return same_name(header.first, name); });
  headers.emplace_back(std::string(name), std::move(value));
}

}  // namespace tavoro::desktop::platform
