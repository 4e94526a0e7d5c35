/*
 * Prices a leaver's pay from dated lists of facts, using text comparison of year-first dates
 * throughout. The dated lookups and the working-day count feed the worth of a slot's days, and
 * that worth feeds what the period owes, what a new run pays and how far a settled run reaches.
 * Nothing here changes the model: the caller must update the slots, the exit's state and the
 * amount given back after each write, because the next answer is read from them. The two text
 * readers at the end stand apart and turn the exit's sentences back into amounts.
 */
#include "db/hr/exits/decisions/testing/final_period_model.hpp"

#include <algorithm>
#include <string>

#include "core/dates.hpp"

namespace tavoro::db::test_support {

// Needs at least one entry, sorted by date. The last entry dated on or before the day wins, so of
// two changes on one day the later in the list stands.
core::Amount FinalPeriodModel::basic_on(const std::string& date) const {
  core::Amount basic = pay.front().second;
  for (const auto& [from, amount] : pay) {
    if (from <= date) basic = amount;
  }
  return basic;
}

core::Amount FinalPeriodModel::allowance_on(const std::string& date) const {
  core::Amount house = allowance.empty() ? 0 : allowance.front().second;
  for (const auto& [from, amount] : allowance) {
    if (from <= date) house = amount;
  }
  return house;
}

// Daily pay counts Saturdays and public holidays as working days; monthly and weekly pay count
// neither.
bool FinalPeriodModel::working(const std::string& date) const {
  const int weekday = *core::weekday_number(date);  // 0 Sunday
  if (frequency == PayFrequency::Daily) return weekday != 0;
  return weekday != 0 && weekday != 6 &&
         std::find(holidays.begin(), holidays.end(), date) == holidays.end();
}

// Both ends count, and a `to` before `from` gives 0.
int FinalPeriodModel::days(const std::string& from, const std::string& to) const {
  int count = 0;
  for (std::string d = from; d <= to; d = *core::add_days(d, 1)) count += working(d);
  return count;
}

// Doubling both sides keeps the half in whole numbers: 7 over 2 is (14 + 2) / 4 = 4, and 5 over 4
// is (10 + 4) / 8 = 1.
core::Amount FinalPeriodModel::half_up(core::Wide number, core::Wide by) {
  return static_cast<core::Amount>((number * 2 + by) / (2 * by));
}

core::Amount FinalPeriodModel::worth(const ModelSlot& slot, const std::string& to, bool averaged,
                                     bool less_away) const {
  const std::string until = std::min(to, slot.end);
  if (frequency != PayFrequency::Daily) {
    // Each working day at the pay in force on it, a month's (or a week's) pay
    // over the period's working days.
    core::Wide sum = 0;
    // Summed before dividing so that rounding happens once. With 22 working days, five at
    // 66,000.00 and five at 77,000.00 sum to 715,000.00, worth 32,500.00.
    for (std::string d = slot.start; d <= until; d = *core::add_days(d, 1)) {
      if (working(d)) sum += basic_on(d);
    }
    const int all = days(slot.start, slot.end);
    core::Amount worth = half_up(sum, all);
    // The average is taken over the whole slot even when `to` falls earlier, as a line outside the
    // final period prices a day away by its full period.
    core::Wide period = 0;
    for (std::string d = slot.start; d <= slot.end; d = *core::add_days(d, 1)) {
      if (working(d)) period += basic_on(d);
    }
    const core::Amount average = all == 0 ? basic_on(slot.end) : half_up(period, all);
    // A day at half pay loses half of it, as an item of its own.
    for (const int kind : {0, 1, 2}) {
      core::Wide off = 0;
      for (const auto& [day, of] : away) {
        if (less_away && of == kind && day >= slot.start && day <= until && working(day)) {
          off += averaged ? average : basic_on(day);
        }
      }
      // Each kind is rounded alone, so merging them could move the result by a cent. Doubling the
      // divisor halves the deduction: one day at 66,000.00 over 22 days takes 3,000.00, or
      // 1,500.00 for kind 2.
      if (off > 0) worth -= half_up(off, std::max(all, 1) * (kind == 2 ? 2 : 1));
    }
    return worth;
  }
  // A day's pay for each day but Sunday, at the pay in force on it.
  core::Amount sum = 0;
  for (std::string d = slot.start; d <= until; d = *core::add_days(d, 1)) {
    if (working(d)) sum += basic_on(d);
  }
  return sum;
}

core::Amount FinalPeriodModel::owed_final() const {
  core::Amount owed = 0;
  for (const ModelSlot& slot : slots) {
    if (in_final(slot)) owed += worth(slot, last_day);
  }
  return owed;
}

// A cancelled exit counts as not leaving, so its slots pay whole again.
core::Amount FinalPeriodModel::pays(const ModelSlot& slot) const {
  if (!in_final(slot) || !leaving()) return worth(slot, slot.end, true);
  if (exit == Exit::Approved) return worth(slot, last_day);
  // Its days from the first, as many as what was given back pays.
  const std::string to = settled_paid_to(slot);
  return to.empty() ? 0 : worth(slot, to);
}

// Tries every day up to the cap and keeps the latest that fits, so days off after the last paid
// day are included at no cost. Empty when the cap falls before the slot or even its first day is
// worth more than `left`.
std::string FinalPeriodModel::settled_paid_to(const ModelSlot& slot) const {
  const std::string cap = ahead ? slot.end : last_day;
  std::string best;
  for (std::string d = slot.start; d <= std::min(cap, slot.end); d = *core::add_days(d, 1)) {
    if (worth(slot, d) <= left) best = d;
  }
  return best;
}

core::Amount FinalPeriodModel::house_worth(const ModelSlot& slot, const std::string& to) const {
  const int all = days(slot.start, slot.end);
  if (to < slot.start || all == 0) return 0;
  // Each working day at the allowance in force on it, summed and rounded once.
  core::Wide sum = 0;
  for (std::string d = slot.start; d <= std::min(to, slot.end); d = *core::add_days(d, 1)) {
    if (working(d)) sum += allowance_on(d);
  }
  return half_up(sum, all);
}

// Once settled, the days are chosen by basic pay alone and the allowance follows them; it does not
// draw on `left` itself.
core::Amount FinalPeriodModel::house_pays(const ModelSlot& slot) const {
  if (!in_final(slot) || !leaving()) return allowance_on(slot.end);
  if (exit == Exit::Approved) return house_worth(slot, last_day);
  const std::string to = settled_paid_to(slot);
  return to.empty() ? 0 : house_worth(slot, to);
}

core::Amount FinalPeriodModel::house_owed_final() const {
  core::Amount owed = 0;
  for (const ModelSlot& slot : slots) {
    if (in_final(slot)) owed += house_worth(slot, last_day);
  }
  return owed;
}

core::Amount FinalPeriodModel::house_owed() const {
  core::Amount owed = house_owed_final();
  for (const ModelSlot& slot : slots) {
    if (!slot.run.empty() && !in_final(slot)) owed += slot.house;
  }
  return owed;
}

core::Amount FinalPeriodModel::house_left_to_final_pay() const {
  core::Amount standing = 0;
  for (const ModelSlot& slot : slots) {
    if (!slot.run.empty() && in_final(slot)) standing += slot.house;
  }
  return house_owed_final() - standing;
}

// Basic pay only: one-off lines, arrears and the house allowance are held in other fields of the
// slot.
core::Amount FinalPeriodModel::standing() const {
  core::Amount total = 0;
  for (const ModelSlot& slot : slots) {
    if (!slot.run.empty()) total += slot.paid;
  }
  return total;
}

core::Amount FinalPeriodModel::arrears_owed(const std::string& period) const {
  if (frequency != PayFrequency::Monthly) return 0;
  core::Amount owed = 0;
  for (const ModelSlot& slot : slots) {
    if (slot.run.empty() || slot.without_her || slot.period >= period) continue;
    // The deduction for days away is added back so that it is not mistaken for arrears. A month
    // now worth 72,600.00 that paid 63,000.00 after 3,000.00 off owes 6,600.00.
    owed += worth(slot, slot.end, false, false) - (slot.paid + slot.off);
  }
  return owed;
}

// `but` is matched by address, so it must point into `slots`; a copy of the slot would exclude
// nothing.
core::Amount FinalPeriodModel::arrears_paid(const ModelSlot* but) const {
  core::Amount paid = exit == Exit::Settled ? final_arrears : 0;
  for (const ModelSlot& slot : slots) {
    if (!slot.run.empty() && &slot != but) paid += slot.arrears;
  }
  return paid;
}

// Hours are in thousandths and the rate in ten-thousandths, so both scales are in the divisor. Two
// hours on a weekly 9,000.00 give 9,000.00 × 2 × 1.5 / 45 = 600.00, as does a daily 1,800.00 taken
// five times.
core::Amount FinalPeriodModel::overtime_pay(const ModelClaim& claim) const {
  const core::Wide basic = basic_on(claim.date);
  constexpr core::Wide kWeekMilli = 45'000;
  constexpr core::Wide kRate = 15'000;
  const core::Wide hours = claim.hours_milli;
  switch (frequency) {
    case PayFrequency::Weekly:
      return half_up(basic * hours * kRate, kWeekMilli * 10'000);
    case PayFrequency::Daily:
      return half_up(basic * hours * kRate * 5, kWeekMilli * 10'000);
    default:
      return half_up(basic * 12 * hours * kRate, kWeekMilli * 520'000);
  }
}

core::Amount FinalPeriodModel::overtime_owed() const {
  core::Amount total = 0;
  for (const ModelClaim& claim : claims) total += overtime_pay(claim);
  return total;
}

// One day on a monthly 65,000.00 gives 65,000.00 × 12 / 260 = 3,000.00.
core::Amount FinalPeriodModel::leave_pay(std::int64_t days_milli, const std::string& on) const {
  const core::Wide basic = basic_on(on);
  switch (frequency) {
    case PayFrequency::Daily:
      return half_up(basic * days_milli, 1'000);
    case PayFrequency::Weekly:
      return half_up(basic * 52 * days_milli, 260 * 1'000);
    default:
      return half_up(basic * 12 * days_milli, 260 * 1'000);
  }
}

core::Amount FinalPeriodModel::leave_owed() const {
  core::Amount total = leave_pay(leave_milli, last_day);
  for (std::size_t i = 0; i < encashed.size(); ++i) {
    // The two lists run in step, and each payment is rounded by itself before it is added.
    total += leave_pay(encashed[i], encashed_on[i]);
  }
  return total;
}

core::Amount said_apart(const std::string& text) {
  core::Amount total = 0;
  for (std::size_t end = text.find(" apart"); end != std::string::npos;
       end = text.find(" apart", end + 1)) {
    const std::size_t space = text.rfind(' ', end - 1);
    if (space == std::string::npos) continue;
    const std::string figure = text.substr(space + 1, end - space - 1);
    // Dropping the comma and point reads the figure in cents: "1,500.00" becomes 150000. This
    // relies on two decimals being written.
    std::string digits;
    for (const char c : figure) {
      if (c >= '0' && c <= '9') digits += c;
    }
    // Fifteen digits fit a 64-bit integer, so the conversion below cannot overflow.
    if (digits.empty() || digits.size() > 15) continue;
    const std::size_t verb = text.rfind(' ', space - 1);
    // When the verb opens the text, the search finds no space and adding 1 to `npos` wraps to 0,
    // the start.
    const std::string word = text.substr(verb + 1, space - verb - 1);
    const core::Amount amount = std::stoll(digits);
    if (word == "pay") total += amount;
    if (word == "recover") total -= amount;
  }
  return total;
}

core::Amount recovered_from(const std::string& text, const std::string& about) {
  core::Amount total = 0;
  for (std::size_t at = text.find("recover "); at != std::string::npos;
       at = text.find("recover ", at + 1)) {
    const std::size_t end = text.find(' ', at + 8);
    if (end == std::string::npos || text.compare(end, 6, " from ") != 0) continue;
    // The sentence runs from the last ". " before it.
    const std::size_t stop = text.rfind(". ", at);
    const std::size_t from = stop == std::string::npos ? 0 : stop + 2;
    // Only the words before "recover" are searched, so the name must come earlier in the same
    // sentence. The point inside a figure does not end a sentence, since no space follows it.
    if (!about.empty() && text.substr(from, at - from).find(about) == std::string::npos) continue;
    std::string digits;
    for (std::size_t i = at + 8; i < end; ++i) {
      if (text[i] >= '0' && text[i] <= '9') digits += text[i];
    }
    if (!digits.empty() && digits.size() <= 15) total += std::stoll(digits);
  }
  return total;
}

}  // namespace tavoro::db::test_support
