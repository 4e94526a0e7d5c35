/*
 * Reduces the recoveries on a final pay line until neither net nor gross pay is below nil, and
 * records what has to be collected apart. The line is recomputed through the caller's function for
 * each trial cut, and the smallest sufficient cut is written back into the caller's input. A
 * second entry point runs the same search but never leaves a request partly taken: a reduced one
 * is dropped and the search repeated. The remaining functions turn the records into a sentence or
 * JSON and read them back.
 */
#include "db/payroll/supplementary/final_pay_cap.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "core/amount_text.hpp"
#include "core/result.hpp"
#include "db/payroll/payroll_money.hpp"

namespace tavoro::db {
namespace {

constexpr std::string_view kRecoveryPrefix = "Recovery: ";

// The final pay's own recoveries: what the dues take back, never an item a
// person typed on the line.
bool recovery(const PayrollItem& item) {
  if (item.definition.kind != PayItemKind::Deduction) return false;
  const std::string& id = item.definition.id;
  // An advance counts as a recovery whatever its id.
  return id.starts_with("exit:") || id.starts_with("request-") ||
         item.definition.treatment == PayItemTreatment::Advance;
}

// The first match wins, so the order matters: an id ending in ":salary" is settled before the name
// is looked at. A name such as "Recovery: Laptop" becomes "Laptop", and one that fits no rule is
// used as it stands.
std::string named(const PayItemDefinition& definition) {
  if (definition.id.ends_with(":salary")) return "salary paid ahead";
  if (definition.name.ends_with(kPaidAheadSuffix)) {
    return definition.name.substr(0, definition.name.size() - kPaidAheadSuffix.size()) +
           " paid ahead";
  }
  if (definition.treatment == PayItemTreatment::Advance) return "the salary advance";
  if (definition.name.starts_with(kRecoveryPrefix)) {
    return definition.name.substr(kRecoveryPrefix.size());
  }
  return definition.name;
}

// The input with `cut` taken off its recoveries, the last first.
PayrollLineInput cut_by(const PayrollLineInput& input, const std::vector<std::size_t>& recoveries,
                        core::Amount cut) {
  PayrollLineInput out = input;
  // With rates of 300, 200 and 100 and a cut of 250, the last goes to 0, the middle one to 50 and
  // the first stays at 300. The positions index the copy just as they do the input.
  for (auto at = recoveries.rbegin(); at != recoveries.rend() && cut > 0; ++at) {
    PayrollItem& item = out.items[*at];
    const core::Amount off = std::min(item.rate, cut);
    item.rate -= off;
    cut -= off;
  }
  return out;
}

bool within(const PayrollLine& line) {
  return line.result.net_pay >= 0 && line.result.gross >= 0;
}

}  // namespace

core::Result<CappedFinalPay> take_no_more_than_paid(PayrollLineInput& input,
                                                    const ComputeLine& compute) {
  CappedFinalPay out;
  out.line = TAVORO_TRY(compute(input));
  if (within(out.line)) return out;
  std::vector<std::size_t> recoveries;
  core::Amount total = 0;
  for (std::size_t i = 0; i < input.items.size(); ++i) {
    // Only items of exactly one unit (1000 thousandths) are cut, because there the rate is the
    // whole amount and lowering it by some sum lowers the deduction by the same sum.
    if (!recovery(input.items[i]) || input.items[i].units_milli != 1000) continue;
    recoveries.push_back(i);
    total = TAVORO_TRY(money_add(total, input.items[i].rate));
  }
  // With nothing to cut, the line goes back as computed, still below nil, and the input is
  // unchanged.
  if (recoveries.empty()) return out;
  PayrollLine least = TAVORO_TRY(compute(cut_by(input, recoveries, total)));
  // Neither net nor gross pay falls as a recovery is cut, so the least cut
  // that leaves both at nil or above is found by halving. When the statutory
  // deductions alone take the line below nil (SHIF's floor on a small gross),
  // the line pays nothing to recover from: every recovery is cut whole.
  core::Amount low = within(least) ? 0 : total;
  core::Amount high = total;
  // `high` is a cut that passed, or the total, and `low` one that failed; `least` is the line for
  // `high`. With a total of 100 and a least cut of 30, the trials are 50, 25, 37, 31, 28, 29 and
  // 30, ending with low 29 and high 30. When even the full cut fails, low equals high and the loop
  // is skipped.
  while (high - low > 1) {
    // Half the gap is added to low, so the two amounts are never summed and cannot overflow.
    const core::Amount middle = low + (high - low) / 2;
    PayrollLine tried = TAVORO_TRY(compute(cut_by(input, recoveries, middle)));
    if (within(tried)) {
      high = middle;
      least = std::move(tried);
    } else {
      low = middle;
    }
  }
  const PayrollLineInput cut = cut_by(input, recoveries, high);
  for (const std::size_t at : recoveries) {
    const PayrollItem& before = input.items[at];
    const PayrollItem& after = cut.items[at];
    // A recovery taken in full leaves nothing to collect, so it gets no record.
    if (after.rate == before.rate) continue;
    out.apart.push_back(RecoveredApart{.item_id = before.definition.id,
                                       .what = named(before.definition),
                                       .owed = before.rate,
                                       .taken = after.rate});
  }
  // The caller's input changes only here, after the last step that can fail, so it always matches
  // the line returned.
  input = cut;
  out.line = std::move(least);
  return out;
}

core::Result<PayrollLine> take_what_the_line_pays(PayrollLineInput& input,
                                                  const ComputeLine& compute) {
  // Kept because the call below overwrites input with the reduced rates.
  const PayrollLineInput whole = input;
  CappedFinalPay capped = TAVORO_TRY(take_no_more_than_paid(input, compute));
  // A request counts as cut when no item left in input has both its id and its original rate.
  const auto cut_request = [&](const PayrollItem& item) {
    if (!item.definition.id.starts_with("request-")) return false;
    return std::ranges::none_of(input.items, [&](const PayrollItem& taken) {
      return taken.definition.id == item.definition.id && taken.rate == item.rate;
    });
  };
  // Say pay before recoveries is 150, with a request of 200 and then an advance of 300, and
  // nothing else moves. The first pass cuts the advance to 0 and the request to 150. The request
  // is dropped, and the second pass starts from the full advance and takes 150 of it.
  if (std::ranges::any_of(whole.items, cut_request)) {
    PayrollLineInput fewer = whole;
    // The predicate reads input, so input must still hold the first pass's items here and may be
    // replaced only afterwards.
    std::erase_if(fewer.items, cut_request);
    input = std::move(fewer);
    capped = TAVORO_TRY(take_no_more_than_paid(input, compute));
  }
  // Only the line is returned; the records of amounts left apart are dropped, and input holds the
  // items behind the line.
  return std::move(capped.line);
}

// For 500 owed and 150 taken, the sentence says "only" 150 and asks for the other 350; with
// nothing taken it says "none".
std::string recovered_apart_sentence(const RecoveredApart& apart, std::string_view name) {
  const std::string taken =
      apart.taken == 0 ? "none" : "only " + core::format_amount_text(apart.taken);
  return "The final pay could take back " + taken + " of the " +
         core::format_amount_text(apart.owed) + " of " + apart.what + ": recover " +
         core::format_amount_text(apart.owed - apart.taken) + " from " + std::string(name) +
         " apart.";
}

// The member names must match those recovered_apart_from_json looks for. An empty list gives an
// empty array, which reads back as an empty list.
core::Json recovered_apart_json(const std::vector<RecoveredApart>& apart) {
  core::Json out = core::Json::array();
  for (const RecoveredApart& one : apart) {
    out.push_back(core::Json{
        {"itemId", one.item_id}, {"what", one.what}, {"owed", one.owed}, {"taken", one.taken}});
  }
  return out;
}

core::Result<std::vector<RecoveredApart>> recovered_apart_from_json(const core::Json& value) {
  if (!value.is_array()) return std::unexpected(core::invalid_database());
  std::vector<RecoveredApart> out;
  for (const core::Json& one : value) {
    // The order of the tests matters: each contains() guards the lookup after it, since indexing a
    // constant object by an absent key is not allowed, and the type checks keep get() below from
    // throwing.
    const bool shaped = one.is_object() && one.contains("itemId") && one["itemId"].is_string() &&
                        one.contains("what") && one["what"].is_string() && one.contains("owed") &&
                        one["owed"].is_number_integer() && one.contains("taken") &&
                        one["taken"].is_number_integer();
    // One misshapen entry refuses the whole list, so no partial list is returned.
    if (!shaped) return std::unexpected(core::invalid_database());
    out.push_back(RecoveredApart{.item_id = one["itemId"].get<std::string>(),
                                 .what = one["what"].get<std::string>(),
                                 .owed = one["owed"].get<core::Amount>(),
                                 .taken = one["taken"].get<core::Amount>()});
  }
  return out;
}

}  // namespace tavoro::db
