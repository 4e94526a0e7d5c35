/*
 * Turns a fixed table of income categories into withholding codes, puts the one VAT code in front,
 * and offers lookup by id and conversion to JSON. Lookup builds the full list and scans it, so
 * each caller owns its result and calls share no mutable state. The two codes of a category come
 * from the same table row and so carry the same confirmed flag, source and note.
 */
#include "pack-ke/withholding_codes.hpp"

#include <array>
#include <nlohmann/json.hpp>

namespace tavoro::pack_ke {
namespace {

constexpr std::string_view kVatWithholdingGuide =
    "https://www.kra.go.ke/helping-tax-payers/faqs/faqs-vat-withholding-tax";
constexpr std::string_view kIncomeWithholdingGuide =
    "https://www.kra.go.ke/individual/filing-paying/types-of-taxes/individual-withholding-tax";
constexpr std::string_view kConfirmedIncomeNote =
    "Review thresholds, exemptions, agent appointment and treaty relief. Override with a note "
    "when applicable.";
constexpr std::string_view kUnconfirmedIncomeNote =
    "KRA guidance differs by category. Confirm this rate and override with a note before filing.";

// Rates are in basis points, so 750 means 7.5%. The single flag covers both rates, so confirming
// only one of them is no reason to set it.
struct IncomeCategory {
  std::string_view key;
  std::string_view label;
  std::int32_t resident_bps;
  std::int32_t nonresident_bps;
  bool verified;
};

// Row order is the order of the finished list. The size is written out and has to move with the
// rows: a count above the number of rows still compiles and leaves blank categories at the end.
constexpr std::array<IncomeCategory, 12> kIncomeCategories = {{
    {"professional", "Professional fees", 500, 2000, true},
    {"management", "Management fees", 500, 2000, true},
    {"training", "Training fees", 500, 2000, true},
    {"contractual", "Contractual fees", 300, 2000, true},
    {"residential_rent", "Residential rent (MRI)", 750, 3000, true},
    {"commercial_rent", "Commercial rent", 1000, 3000, false},
    {"qualifying_dividend", "Qualifying dividends", 500, 1500, true},
    {"dividend", "Other dividends", 1000, 1500, false},
    {"interest", "Bank interest", 1500, 1500, true},
    {"commission", "Agency commission", 500, 2000, true},
    {"insurance_broker", "Insurance broker commission", 500, 2000, true},
    {"insurance_commission", "Other insurance commission", 1000, 2000, true},
}};

// The id is the key plus a suffix, so "interest" with resident false gives "interest_nonresident"
// at 1500. Renaming a key therefore changes the ids that lookup matches.
WhtCode income_code_row(const IncomeCategory& category, bool resident) {
  WhtCode code;
  code.id = std::string(category.key) + (resident ? "_resident" : "_nonresident");
  code.name = std::string(category.label) + (resident ? " (resident)" : " (non-resident)");
  code.kind = WhtKind::Income;
  code.resident = resident;
  code.rate_bps = resident ? category.resident_bps : category.nonresident_bps;
  code.verified = category.verified;
  code.source = std::string(kIncomeWithholdingGuide);
  code.note = std::string(category.verified ? kConfirmedIncomeNote : kUnconfirmedIncomeNote);
  return code;
}

}  // namespace

std::string_view wht_kind_word(WhtKind kind) {
  return kind == WhtKind::Vat ? "vat" : "income";
}

std::vector<WhtCode> ke_withholding_codes() {
  std::vector<WhtCode> codes;
  codes.reserve(1 + 2 * kIncomeCategories.size());
  codes.push_back(WhtCode{
      .id = "vat",
      .name = "VAT withheld by appointed agents",
      .kind = WhtKind::Vat,
      .resident = true,
      .rate_bps = 200,
      .verified = true,
      .source = std::string(kVatWithholdingGuide),
      .note = "Taxable value excluding VAT; exclude exempt and zero-rated supplies. Appointment "
              "required.",
  });
  for (const IncomeCategory& category : kIncomeCategories) {
    codes.push_back(income_code_row(category, true));
    codes.push_back(income_code_row(category, false));
  }
  return codes;
}

std::optional<WhtCode> find_withholding_code(std::string_view id) {
  // The loop keeps the temporary list alive and nothing else refers to it, so the match can be
  // moved out instead of copied.
  for (WhtCode& code : ke_withholding_codes()) {
    if (code.id == id) return std::move(code);
  }
  return std::nullopt;
}

core::Json serialize_wht_code(const WhtCode& code) {
  core::Json out = core::Json::object();
  out["id"] = code.id;
  out["name"] = code.name;
  out["kind"] = wht_kind_word(code.kind);
  out["resident"] = code.resident;
  out["rateBps"] = code.rate_bps;
  out["verified"] = code.verified;
  out["source"] = code.source;
  out["note"] = code.note;
  return out;
}

}  // namespace tavoro::pack_ke
