// KRA's record is the agent's JSON, kept as fetched; the books read only the
// members a line needs, so a record of a later agent still reads.
#include "db/tax/kra_purchases/kra_purchase_lines.hpp"

#include <cmath>
#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "db/base/text_util.hpp"
#include "db/books/journal/reversal.hpp"
#include "db/purchases/money/money_purchase.hpp"

namespace tavoro::db {
namespace {

// Rates are in basis points, hundredths of a percent, so 1,600 is 16%.
constexpr std::int64_t kKraStandardRateBps = 1'600;
// Names are limited in characters and cut; item codes are limited in bytes and dropped when
// longer.
constexpr std::size_t kMostLineNameChars = 200;
constexpr std::size_t kMostItemCodeBytes = 64;
constexpr double kMostKraQuantity = 1'000'000'000;
constexpr std::string_view kDefaultLineName = "Item";

// Always an error. Wrapped in TAVORO_TRY it ends the calling function, whatever type of Result
// that function returns.
core::Status refuse_kra_record(std::string_view message) {
  return std::unexpected(core::invalid_input(message));
}

// The first `count` characters of UTF-8 text: a cut never splits a character.
std::string_view first_chars(std::string_view text, std::size_t count) {
  std::size_t chars = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    // Bytes of the form 10xxxxxx continue a character and are not counted. For "né" and a count of
    // 1, the cut falls at the lead byte of "é" and gives "n"; for a count of 2 the whole text is
    // returned.
    if ((byte & 0xC0) == 0x80) continue;
    if (chars == count) return text.substr(0, i);
    ++chars;
  }
  return text;
}

// Never fails: a name that is missing, not a string or blank becomes "Item". Trimming comes before
// the cut, so outer spaces don't use up the 200 characters.
std::string line_name(const core::Json& line) {
  const auto found = line.find("name");
  if (found == line.end() || !found->is_string()) return std::string(kDefaultLineName);
  const std::string_view trimmed = trim_white_space(found->get_ref<const std::string&>());
  if (trimmed.empty()) return std::string(kDefaultLineName);
  return std::string(first_chars(trimmed, kMostLineNameChars));
}

// A missing or non-numeric quantity reads as 0, while a number that is negative, not finite or
// above the limit refuses the record.
core::Result<double> line_quantity(const core::Json& line) {
  const auto found = line.find("quantity");
  if (found == line.end() || !found->is_number()) return 0.0;
  const double quantity = found->get<double>();
  if (!std::isfinite(quantity) || quantity < 0 || quantity > kMostKraQuantity) {
    TAVORO_TRY(refuse_kra_record("KRA's record has a line without a quantity"));
  }
  return quantity;
}

// Unlike the quantity, the total has no fallback. It must be a JSON integer, so 100.0 is refused,
// and so is a negative total; zero passes.
core::Result<core::Amount> line_total(const core::Json& line) {
  const auto found = line.find("total");
  if (found == line.end() || !found->is_number_integer()) {
    TAVORO_TRY(
        refuse_kra_record("KRA's record of this invoice is incomplete. Refresh and try again"));
  }
  core::Wide total = 0;
  // Unsigned values are read as such, since one above the signed 64-bit range would turn negative
  // if read as signed. safe_amount then judges the range.
  if (found->is_number_unsigned()) {
    total = found->get<std::uint64_t>();
  } else {
    total = found->get<std::int64_t>();
  }
  const core::Amount amount = TAVORO_TRY(core::safe_amount(total));
  if (amount < 0) TAVORO_TRY(refuse_kra_record("KRA's record has a line below zero"));
  return amount;
}

// Without a tax type the invoice decides: a tax above zero makes the line Standard, and a zero or
// absent tax makes it NonVat. A string that is present must match a letter exactly, so "b" or an
// empty string is refused.
core::Result<core::TaxClass> line_tax_class(const core::Json& line,
                                            std::optional<core::Amount> invoice_tax) {
  const auto found = line.find("taxType");
  if (found == line.end() || !found->is_string()) {
    return invoice_tax && *invoice_tax > 0 ? core::TaxClass::Standard : core::TaxClass::NonVat;
  }
  const std::string& letter = found->get_ref<const std::string&>();
  if (letter == "A") return core::TaxClass::Exempt;
  if (letter == "B") return core::TaxClass::Standard;
  if (letter == "C") return core::TaxClass::ZeroRated;
  if (letter == "D") return core::TaxClass::NonVat;
  if (letter == "E") return core::TaxClass::Reduced;
  return std::unexpected(core::invalid_input("KRA's record has an unknown tax type"));
}

std::optional<std::string> line_item_code(const core::Json& line) {
  const auto found = line.find("itemCode");
  if (found == line.end() || !found->is_string()) return std::nullopt;
  const std::string_view code = trim_white_space(found->get_ref<const std::string&>());
  // A code that is too long is dropped, not cut, as two codes with the same start could become
  // one. kra_line_code then falls back to the name.
  if (code.empty() || code.size() > kMostItemCodeBytes) return std::nullopt;
  return std::string(code);
}

// Must name the same classes that kra_class_rate_bps gives a rate, as only such lines may take up
// a VAT difference.
bool carries_kra_rate(core::TaxClass tax_class) {
  return tax_class == core::TaxClass::Standard || tax_class == core::TaxClass::Reduced;
}

}  // namespace

std::int64_t kra_class_rate_bps(core::TaxClass tax_class) {
  if (tax_class == core::TaxClass::Standard) return kKraStandardRateBps;
  if (tax_class == core::TaxClass::Reduced) return core::kKenyaReducedVatRateBps;
  return 0;
}

// Quantity, total and tax class can refuse the line; name and item code only fall back.
// invoice_tax serves just to pick a class when the line has none.
core::Result<KraPurchaseLine> check_kra_purchase_line(const core::Json& line,
                                                      std::optional<core::Amount> invoice_tax) {
  if (!line.is_object()) {
    TAVORO_TRY(
        refuse_kra_record("KRA's record of this invoice is incomplete. Refresh and try again"));
  }
  KraPurchaseLine read;
  read.name = line_name(line);
  read.quantity = TAVORO_TRY(line_quantity(line));
  read.total = TAVORO_TRY(line_total(line));
  read.tax_class = TAVORO_TRY(line_tax_class(line, invoice_tax));
  read.item_code = line_item_code(line);
  return read;
}

// One bad line refuses the whole invoice, so callers never get a partial list. An absent, empty or
// oversized list gives the same error as a record without lines.
core::Result<std::vector<KraPurchaseLine>> read_kra_purchase_lines(const EtimsPurchaseRow& row) {
  const core::Json& raw = row.raw.value();
  const core::Json* lines = nullptr;
  if (raw.is_object()) {
    const auto found = raw.find("lines");
    if (found != raw.end()) lines = &*found;
  }
  if (!lines || !lines->is_array() || lines->empty() || lines->size() > kMostKraPurchaseLines) {
    TAVORO_TRY(refuse_kra_record(kKraRecordNoLines));
  }
  std::vector<KraPurchaseLine> read;
  read.reserve(lines->size());
  for (const core::Json& line : *lines) {
    KraPurchaseLine checked = TAVORO_TRY(check_kra_purchase_line(line, row.tax));
    read.push_back(std::move(checked));
  }
  return read;
}

// Works out VAT per line from its class, then moves the gap to the invoice's own tax onto one
// line. Say two Standard lines of 116 come to 16 each and the invoice says 33: the difference is
// 1, and the result is 16 and 17.
core::Result<std::vector<core::Amount>> apportion_kra_purchase_vat(
    std::optional<core::Amount> invoice_tax, std::span<const KraPurchaseLine> lines) {
  std::vector<core::Amount> vat;
  vat.reserve(lines.size());
  core::Amount sum = 0;
  std::optional<std::size_t> target;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const KraPurchaseLine& line = lines[i];
    const core::Amount line_vat =
        TAVORO_TRY(core::inclusive_tax_bps(line.total, kra_class_rate_bps(line.tax_class)));
    vat.push_back(line_vat);
    sum = TAVORO_TRY(core::add_amounts(sum, line_vat));
    // The target is the rated line with the largest total; on a tie the later one is taken.
    if (carries_kra_rate(line.tax_class) && (!target || line.total >= lines[*target].total)) {
      target = i;
    }
  }
  // With no invoice tax to compare, or no line that carries a rate, the worked-out figures stand.
  if (!invoice_tax || !target) return vat;
  const core::Amount difference = TAVORO_TRY(core::safe_amount(core::Wide{*invoice_tax} - sum));
  const core::Amount adjusted = TAVORO_TRY(core::add_amounts(vat[*target], difference));
  // The gap is taken only if the line's VAT stays at zero or above and below its total. With an
  // invoice tax of 200 in the example, the second line would get 184 of 116, so both stay at 16
  // and the sum differs from the invoice.
  if (adjusted >= 0 && adjusted < lines[*target].total) vat[*target] = adjusted;
  return vat;
}

// Net is the total less VAT, so the two add up to the total again: 116 with a VAT of 17 gives 99.
// The loop ends at the shorter list.
core::Result<std::vector<KraLineAmounts>> purchase_line_amounts(
    std::span<const KraPurchaseLine> lines, std::span<const core::Amount> vat) {
  std::vector<KraLineAmounts> amounts;
  amounts.reserve(lines.size());
  for (std::size_t i = 0; i < lines.size() && i < vat.size(); ++i) {
    const core::Amount net = TAVORO_TRY(core::safe_amount(core::Wide{lines[i].total} - vat[i]));
    amounts.push_back(KraLineAmounts{net, vat[i], kra_class_rate_bps(lines[i].tax_class)});
  }
  return amounts;
}

// Makes spellings that differ only in spacing or ASCII case equal, such as "Maize  Flour" and
// "maize flour". The search for a stock item by name uses this key without a prefix.
std::string kra_words_key(std::string_view text) {
  return ascii_lower(collapse_spaces(text));
}

// The prefix keeps a key made from a name apart from a PIN or an item code with the same text.
std::string kra_name_key(std::string_view name) {
  return "name:" + kra_words_key(name);
}

// The PIN comes first, so a supplier keeps one key even if its name is spelled differently. A PIN
// that can't be normalized falls through to the name, and a row with neither is an error.
core::Result<std::string> kra_supplier_key(const EtimsPurchaseRow& row) {
  if (row.supplier_pin) {
    std::optional<std::string> pin = normalized_supplier_tax_id(*row.supplier_pin);
    if (pin) return *std::move(pin);
  }
  if (row.supplier_name && !trim_white_space(*row.supplier_name).empty()) {
    return kra_name_key(*row.supplier_name);
  }
  return std::unexpected(core::invalid_input(kKraRecordNoSupplier));
}

// An item code is used as it stands, case included; only a key made from the name is folded.
std::string kra_line_code(const KraPurchaseLine& line) {
  if (line.item_code) return *line.item_code;
  return kra_name_key(line.name);
}

}  // namespace tavoro::db
