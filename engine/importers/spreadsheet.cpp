// A workbook by what the file holds, whatever its name says: a ZIP archive is XLSX,
// a compound file is XLS, and a page of text (a bank's "Excel" download is often
// an HTML table or CSV saved as .xls) is read as the table it is.
#include "importers/spreadsheet.hpp"

#include <optional>
#include <string>

#include "core/unicode_text.hpp"
#include "importers/reading.hpp"

namespace tavoro::importers {
namespace {

// Bytes 0x80 to 0x9F of the Western code page that older exports are written in;
// the bytes above them are the Latin-1 code points.
constexpr char16_t kWindows1252High[32] = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};

bool valid_utf8(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    if (!core::next_code_point(text, at)) return false;
  }
  return true;
}

// The file as UTF-8 text, or none when it holds bytes no text has.
std::optional<std::string> file_text(std::span<const std::uint8_t> bytes) {
  std::string text(bytes.begin(), bytes.end());
  if (text.find('\0') != std::string::npos) return std::nullopt;
  if (valid_utf8(text)) return text;
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      out += c;
    } else {
      core::append_utf8(out, byte < 0xA0 ? kWindows1252High[byte - 0x80] : char32_t{byte});
    }
  }
  return out;
}

}  // namespace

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
  const std::optional<std::string> text = file_text(bytes);
  if (!text) return std::unexpected(core::invalid_input(kUnreadableSpreadsheet));
  if (looks_like_html(*text)) return read_html_tables(*text);
  Rows rows = TAVORO_TRY(parse_csv(*text));
  if (rows.empty()) return std::unexpected(core::invalid_input(kUnreadableSpreadsheet));
  std::vector<Sheet> sheets;
  sheets.push_back(Sheet{"Sheet1", std::move(rows), {}});
  return sheets;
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
