// A workbook by its first bytes: a ZIP archive is XLSX, a compound file is XLS.
#include "importers/spreadsheet.hpp"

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

}  // namespace tavoro::importers
