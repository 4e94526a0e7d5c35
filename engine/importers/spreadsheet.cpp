// A workbook by its first bytes: a ZIP archive is XLSX, a compound file is XLS.
#include "importers/spreadsheet.hpp"

#include <string>

#include "importers/reading.hpp"

namespace tavoro::importers {

Result<std::vector<Sheet>> read_spreadsheet(std::span<const std::uint8_t> bytes) {
  if (bytes.size() > kMaxFileBytes) return std::unexpected(core::invalid_input(kFileTooLarge));
  static constexpr std::uint8_t zip[] = {'P', 'K'};
  static constexpr std::uint8_t compound[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  if (bytes.size() >= sizeof(zip) && std::equal(zip, zip + sizeof(zip), bytes.begin())) {
    return read_xlsx(bytes);
  }
  if (bytes.size() >= sizeof(compound) &&
      std::equal(compound, compound + sizeof(compound), bytes.begin())) {
    return read_xls(bytes);
  }
  return std::unexpected(core::invalid_input(kUnreadableSpreadsheet));
}

bool is_builtin_date_format(std::uint32_t id) {
  return (id >= 14 && id <= 17) || id == 22 || (id >= 27 && id <= 36) || (id >= 50 && id <= 58);
}

bool is_date_format_code(std::string_view code) {
  std::string plain;
  bool quoted = false;
  bool bracket = false;
  for (const char c : code) {
    if (c == '"') quoted = !quoted;
    if (quoted) continue;
    if (c == '[') bracket = true;
    if (c == ']') {
      bracket = false;
      continue;
    }
    if (!bracket) plain += c;
  }
  const std::string lower = lower_text(plain);
  return lower.find('y') != std::string::npos || lower.find('d') != std::string::npos;
}

}  // namespace tavoro::importers
