// The iTax withholding worksheet: the certificates of one kind in a period,
// one quoted line each under a title that says it is no import file, since the
// portal's columns are not confirmed.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/result.hpp"
#include "db/books/company/company.hpp"
#include "db/purchases/withholding/withholding_certificates.hpp"
#include "pack-ke/payment_layouts.hpp"
#include "pack-ke/withholding_codes.hpp"

namespace tavoro::db {
namespace {

// Goes out as the first line of the CSV, above the column names, so the warning travels inside the
// file itself.
constexpr std::string_view kWorksheetTitle = "UNVERIFIED WORKSHEET - not an iTax import file";
constexpr std::string_view kUnverifiedColumns =
    "Unverified iTax columns. Compare with the current return template before filing.";
constexpr std::string_view kLineEnd = "\r\n";
// The order here is the order in which withholding_itax_csv fills cells 0 to 7, and this array's
// size sets the number of cells. Adding or moving a column means changing those assignments too,
// or values land under the wrong heading.
constexpr std::array<std::string_view, 8> kWorksheetColumns{
    "Supplier PIN",  "Supplier name", "Payment date", "Income type",
    "Taxable value", "Rate (%)",      "Tax withheld", "Certificate number"};

// For the kind "income" this gives the id "itax_income" and the name "Unverified income
// withholding worksheet". The columns are copied from the constant, and the CSV's heading line is
// then written from this layout, so the two agree.
pack_ke::BulkLayout worksheet_layout(std::string_view kind) {
  pack_ke::BulkLayout layout;
  layout.id = "itax_" + std::string(kind);
  layout.name = "Unverified " + std::string(kind) + " withholding worksheet";
  layout.columns.assign(kWorksheetColumns.begin(), kWorksheetColumns.end());
  layout.verified = false;
  return layout;
}

// YYYY-MM-DD as DD/MM/YYYY.
std::string slashed_date(std::string_view date) {
  // Needs a full ten-character date, as substr throws when its start lies past the end.
  // Certificates meet this because read_withholding_row parses their dates first. For example,
  // 2024-02-01 becomes 01/02/2024.
  std::string out;
  out.reserve(10);
  out.append(date.substr(8, 2)).append("/").append(date.substr(5, 2)).append("/");
  out.append(date.substr(0, 4));
  return out;
}

// 500 basis points as 5.00, 750 as 7.50.
std::string rate_percent(std::int32_t rate_bps) {
  // Widened to 64 bits before the sign is dropped, because the lowest 32-bit value has no positive
  // counterpart in 32 bits.
  const std::int64_t rate = rate_bps;
  const std::int64_t size = rate < 0 ? -rate : rate;
  const std::int64_t hundredths = size % 100;
  // The sign is written by itself, since whole-number division would lose it for small rates: -50
  // has a whole part of 0 and must still read -0.50.
  std::string out = rate < 0 ? "-" : "";
  out += std::to_string(size / 100);
  // Pads a single digit of hundredths, so 205 basis points read 2.05 and not 2.5.
  out += hundredths < 10 ? ".0" : ".";
  out += std::to_string(hundredths);
  return out;
}

using CodeNames = std::map<std::string, std::string, std::less<>>;

// Each code's name, looked up once per certificate. The first row of an id
// wins, as find_withholding_code finds it.
CodeNames code_names() {
  CodeNames names;
  for (pack_ke::WhtCode& code : pack_ke::ke_withholding_codes()) {
    names.try_emplace(std::move(code.id), std::move(code.name));
  }
  return names;
}

// The code's name from the table, or the stored code once the table lost it.
const std::string& income_type(const CodeNames& names, const std::string& code) {
  // The result refers either into the map or to the code passed in, so both must outlive its use.
  // The worksheet copies it into a cell at once.
  const auto found = names.find(code);
  return found == names.end() ? code : found->second;
}

void append_line(std::string& csv, std::span<const std::string> cells) {
  csv += pack_ke::bulk_csv_line(cells);
  csv += kLineEnd;
}

// Dates compare as text, which matches calendar order because ISO dates have a fixed width and
// start with the year. Both ends count as inside the period.
bool in_worksheet(const WithholdingCertificate& certificate, const WithholdingExportQuery& query) {
  return certificate.kind == query.kind && certificate.status != CertificateStatus::Reversed &&
         certificate.date >= query.from && certificate.date <= query.to;
}

}  // namespace

core::Result<BulkFile> withholding_itax_csv(BooksContext& books,
                                            const WithholdingExportQuery& query) {
  // Checked before any read. Equal dates pass and give a worksheet of one day.
  if (query.from > query.to) {
    return std::unexpected(core::invalid_input("The start date must precede the end date"));
  }
  // This also turns away customer_vat, so a certificate from a customer's payment cannot reach the
  // worksheet: in_worksheet needs the kind to match exactly.
  if (query.kind != "income" && query.kind != "vat") {
    return std::unexpected(core::invalid_input("Choose income or VAT withholding"));
  }
  const std::vector<WithholdingCertificate> certificates =
      TAVORO_TRY(withholding_certificates_between(books, query.from, query.to));
  const CodeNames names = code_names();
  const std::uint8_t exponent = TAVORO_TRY(book_currency_exponent(books));

  BulkFile file;
  file.layout = worksheet_layout(query.kind);
  file.warnings.emplace_back(kUnverifiedColumns);
  const std::string title[] = {std::string(kWorksheetTitle)};
  append_line(file.csv, title);
  append_line(file.csv, file.layout.columns);
  // One set of cells serves all the rows. All eight are assigned before a line is written, so
  // nothing carries over from the certificate before.
  std::array<std::string, kWorksheetColumns.size()> cells;
  for (const WithholdingCertificate& certificate : certificates) {
    if (!in_worksheet(certificate, query)) continue;
    // A missing PIN adds a warning but does not drop the row, which goes out with an empty first
    // cell. Two such certificates of one supplier give two warnings.
    if (certificate.supplier_pin.empty()) {
      file.warnings.push_back("Add the supplier PIN for " + certificate.supplier_name +
                              " before filing; this certificate retains its original facts.");
    }
    cells[0] = certificate.supplier_pin;
    cells[1] = certificate.supplier_name;
    cells[2] = slashed_date(certificate.date);
    cells[3] = income_type(names, certificate.code);
    cells[4] = TAVORO_TRY(pack_ke::format_bank_amount(certificate.taxable, exponent));
    cells[5] = rate_percent(certificate.rate_bps);
    cells[6] = TAVORO_TRY(pack_ke::format_bank_amount(certificate.amount, exponent));
    // Stays empty for a certificate that has no number yet.
    cells[7] = certificate.certificate_number.value_or("");
    append_line(file.csv, cells);
    ++file.count;
    // The total is of tax withheld, not of taxable value, and the count leaves out the title and
    // heading lines. A sum that add_amounts refuses fails the whole worksheet.
    file.total = TAVORO_TRY(core::add_amounts(file.total, certificate.amount));
  }
  return file;
}

}  // namespace tavoro::db
