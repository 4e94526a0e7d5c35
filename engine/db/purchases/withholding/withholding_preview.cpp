/*
 * Works out what to withhold when bills are settled, and the cash left to pay. For each
 * settlement, in the order given, preview_withholding fetches the bill through the sources, merges
 * its elections into one total per code for the whole bill, scales each total to the share settled
 * so far and subtracts what certificates already hold. Failures leave at once through TAVORO_TRY,
 * so no partial preview is returned, while warnings collect in the preview and stop nothing.
 * Nothing is stored here.
 */
#include "db/purchases/withholding/withholding_preview.hpp"

#include <algorithm>
#include <map>

#include "core/result.hpp"
#include "pack-ke/withholding_share.hpp"

namespace tavoro::db {
namespace {

// One code's elections on one bill, summed.
struct WhtCodeTotal {
  pack_ke::WhtCode code;
  // Both sums cover the whole bill; scaling to the part being settled comes later, in
  // preview_withholding.
  core::Amount taxable = 0;
  core::Amount amount = 0;
  std::optional<std::string> note;
};

core::EngineError withholding_refusal(std::string_view message) {
  return core::invalid_input(message);
}

// VAT codes depend on the agent flag alone, income codes on being listed by id. A false answer
// leads to a warning and does not drop the election.
bool wht_code_applies(const WithholdingSettings& settings, const pack_ke::WhtCode& code) {
  if (code.kind == pack_ke::WhtKind::Vat) return settings.vat_agent;
  return std::find(settings.income_codes.begin(), settings.income_codes.end(), code.id) !=
         settings.income_codes.end();
}

// An election that names a line uses that line's net; one without a line uses the whole bill. The
// line index must already be checked against the bill, because it is used here unchecked. For a
// VAT code, a line outside the VAT base gives 0 and not an error.
core::Result<core::Amount> wht_election_base(const WithholdingBillFacts& bill,
                                             const BillWithholdingElection& election,
                                             const pack_ke::WhtCode& code) {
  const auto counts = [&](const WithholdingLine& line) {
    return code.kind != pack_ke::WhtKind::Vat || line.vat_base;
  };
  if (election.line_index) {
    const WithholdingLine& line = bill.lines[static_cast<std::size_t>(*election.line_index)];
    return counts(line) ? line.net : core::Amount{0};
  }
  core::Amount base = 0;
  for (const WithholdingLine& line : bill.lines) {
    if (counts(line)) base = TAVORO_TRY(core::add_amounts(base, line.net));
  }
  return base;
}

// Each election of the bill merged into its code's total, codes in ascending
// order of their id; warnings appended as they are raised.
core::Result<std::map<std::string, WhtCodeTotal, std::less<>>> wht_code_totals(
    const WithholdingSettings& settings, const WithholdingBillFacts& bill,
    std::vector<std::string>& warnings) {
  std::map<std::string, WhtCodeTotal, std::less<>> totals;
  for (const BillWithholdingElection& election : bill.elections) {
    // Must come before wht_election_base, which indexes the lines directly. With one line on the
    // bill, index 0 passes and index 1 is refused.
    if (election.line_index && *election.line_index >= bill.lines.size()) {
      return std::unexpected(
          withholding_refusal("Update the withholding election after changing bill lines"));
    }
    std::optional<pack_ke::WhtCode> code = pack_ke::find_withholding_code(election.code);
    if (!code) return std::unexpected(withholding_refusal("Unknown withholding code"));
    const core::Amount base = TAVORO_TRY(wht_election_base(bill, election, *code));
    core::Amount amount = 0;
    // An override replaces the amount but not the taxable base, so a line with a base of 0 and an
    // override of 5 adds 0 taxable and 5 withheld.
    if (election.amount_override) {
      amount = *election.amount_override;
    } else {
      amount = TAVORO_TRY(core::apply_rate_bps(base, code->rate_bps));
    }
    if (!wht_code_applies(settings, *code)) {
      warnings.push_back(code->name + " is not enabled in book settings. Review the election.");
    }
    if (!code->verified) warnings.push_back("Confirm the rate for " + code->name + ".");
    // A code met for the first time gets a fresh zeroed total; a repeated one finds the total it
    // already has. The code is moved in on the first visit only, after its last use above.
    auto [at, added] = totals.try_emplace(election.code);
    WhtCodeTotal& total = at->second;
    if (added) total.code = std::move(*code);
    total.taxable = TAVORO_TRY(core::add_amounts(total.taxable, base));
    total.amount = TAVORO_TRY(core::add_amounts(total.amount, amount));
    if (election.note) {
      if (total.note) {
        *total.note += "; ";
        *total.note += *election.note;
      } else {
        total.note = election.note;
      }
    }
  }
  return totals;
}

// What is still due after certificates: nothing when they hold it all.
core::Result<core::Amount> wht_still_due(core::Amount due, core::Amount certified) {
  // Subtracted in the wider type, so certificates above the share give a plain negative, such as
  // 1'000 - 2'500, which the next line turns into 0.
  const core::Wide left = core::Wide{due} - certified;
  if (left < 1) return core::Amount{0};
  return core::safe_amount(left);
}

}  // namespace

core::Result<WithholdingPreview> preview_withholding(const WithholdingSettings& settings,
                                                     std::span<const BillAllocation> settlements,
                                                     const WithholdingSources& sources) {
  WithholdingPreview preview;
  for (const BillAllocation& settlement : settlements) {
    const WithholdingBillFacts bill = TAVORO_TRY(sources.bill(settlement.bill_id));
    if (settlement.amount < 1 || settlement.amount > bill.outstanding) {
      return std::unexpected(
          withholding_refusal("Allocate a positive amount up to the bill balance"));
    }
    preview.gross = TAVORO_TRY(core::add_amounts(preview.gross, settlement.amount));
    // Kept so that the check after the inner loop can tell this bill's withholding from that of
    // the bills before it.
    const core::Amount withheld_before = preview.withheld;
    const auto totals = TAVORO_TRY(wht_code_totals(settings, bill, preview.warnings));
    // The share is taken on everything paid including this settlement, and the certificates are
    // subtracted afterwards, so rounding in earlier parts is made up by the last. With 2'000 due
    // on 116'000, a first 58'000 gives 1'000; the second reaches the full 2'000, less the 1'000
    // certified.
    const core::Amount settled = TAVORO_TRY(core::add_amounts(bill.amount_paid, settlement.amount));
    for (const auto& [code_id, total] : totals) {
      const core::Amount amount_due =
          TAVORO_TRY(pack_ke::prorate_round_half_up(total.amount, settled, bill.total));
      const core::Amount taxable_due =
          TAVORO_TRY(pack_ke::prorate_round_half_up(total.taxable, settled, bill.total));
      const CertifiedWithholding certified =
          TAVORO_TRY(sources.certified(settlement.bill_id, code_id));
      WithholdingDeduction deduction;
      deduction.bill_id = settlement.bill_id;
      deduction.code = code_id;
      deduction.kind = total.code.kind;
      deduction.rate_bps = total.code.rate_bps;
      deduction.amount = TAVORO_TRY(wht_still_due(amount_due, certified.amount));
      deduction.taxable = TAVORO_TRY(wht_still_due(taxable_due, certified.taxable));
      deduction.note = total.note;
      preview.withheld = TAVORO_TRY(core::add_amounts(preview.withheld, deduction.amount));
      preview.deductions.push_back(std::move(deduction));
    }
    // Checked per bill, since the cash of another bill in the same payment could otherwise hide a
    // bill that withholds more than it settles.
    if (core::Wide{preview.withheld} - withheld_before > settlement.amount) {
      return std::unexpected(withholding_refusal("Withholding exceeds this bill's settlement"));
    }
  }
  if (preview.withheld > preview.gross) {
    return std::unexpected(withholding_refusal("Withholding exceeds the settlement amount"));
  }
  // Plain subtraction is enough: withheld was just shown to be no more than gross.
  preview.cash = preview.gross - preview.withheld;
  return preview;
}

}  // namespace tavoro::db
