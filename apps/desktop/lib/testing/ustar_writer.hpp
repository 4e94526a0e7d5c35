// Builds ustar archives for the tests of the update package: regular files and
// folders with the header fields the reader checks, and headers of other kinds or
// with damaged fields for its refusals.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace tavoro::desktop::testing {

class UstarWriter {
 public:
  UstarWriter& file(std::string_view name, std::string_view content, unsigned mode = 0644) {
    return entry(name, content, '0', mode);
  }
  UstarWriter& folder(std::string_view name) { return entry(name, {}, '5', 0755); }
  // An entry of any type flag, as a link ('2') or a device ('3').
  UstarWriter& entry(std::string_view name, std::string_view content, char type, unsigned mode,
                     std::string_view prefix = {}) {
    std::string header(512, '\0');
    header.replace(0, std::min<std::size_t>(name.size(), 100), name.substr(0, 100));
    octal(header, 100, 8, mode);
    octal(header, 108, 8, 0);
    octal(header, 116, 8, 0);
    octal(header, 124, 12, content.size());
    octal(header, 136, 12, 0);
    header[156] = type;
    header.replace(257, 6, std::string_view("ustar\0", 6));
    header.replace(263, 2, "00");
    header.replace(345, std::min<std::size_t>(prefix.size(), 155), prefix.substr(0, 155));
    header.replace(148, 8, "        ");
    unsigned sum = 0;
    for (const char c : header) sum += static_cast<unsigned char>(c);
    char digits[8];
    std::snprintf(digits, sizeof digits, "%06o", sum);
    header.replace(148, 6, digits, 6);
    header[154] = '\0';
    bytes_ += header;
    bytes_ += content;
    bytes_.append((512 - content.size() % 512) % 512, '\0');
    return *this;
  }
  std::string finish() const { return bytes_ + std::string(1024, '\0'); }

 private:
  static void octal(std::string& header, std::size_t at, std::size_t width, unsigned long value) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%0*lo", static_cast<int>(width - 1), value);
    header.replace(at, width - 1, digits, width - 1);
  }
  std::string bytes_;
};

}  // namespace tavoro::desktop::testing
