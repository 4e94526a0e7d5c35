// The dues frozen at submission set beside what the exit's terms come to now,
// for whoever reads an exit to approve or to settle it, with the latest word
// that a person saw them.
#include <algorithm>
#include <nlohmann/json.hpp>
#include <span>
#include <string_view>
#include <utility>

#include "core/amount_text.hpp"
#include "core/dates.hpp"
#include "core/result.hpp"
#include "db/base/store.hpp"
#include "db/hr/employees/hr_warning.hpp"
#include "db/hr/exits/dues/final_dues.hpp"
#include "db/payroll/lines/payroll_line.hpp"
#include "db/payroll/payroll_money.hpp"
#include "db/payroll/supplementary/final_pay_cap.hpp"

namespace tavoro::db {
namespace {

// Only the latest word counts: figures seen once and changed since, then come
// back to, were not seen as they stand now.
core::Result<std::optional<DuesChangeSeen>> latest_seen(BooksContext& books,
                                                        std::string_view exit_id) {
  const auto row = TAVORO_TRY(query_first_row(
      books.connection,
      "SELECT data_json,actor_name FROM exit_actions WHERE exit_id=? AND kind='dues_seen' "
      "ORDER BY created_at DESC,id DESC LIMIT 1",
      {SqlValue(std::string(exit_id))}));
  if (!row) return std::nullopt;
  const std::string_view text = TAVORO_TRY(row_str(*row, "data_json"));
  DuesChangeSeen seen = TAVORO_TRY(dues_change_seen_from_text(text));
  seen.by = TAVORO_TRY(row_string(*row, "actor_name"));
  return seen;
}

std::string apart_words(core::Amount apart) {
  if (apart > 0) return "pay " + core::format_amount_text(apart) + " apart.";
  return "recover " + core::format_amount_text(-apart) + " apart.";
}

bool moves_apart(const DuesChange& change) {
  return change.apart != 0 || change.salary != 0 || change.overtime != 0 || change.leave != 0 ||
         change.statutory.value_or(0) != 0 || change.overtime_repriced.value_or(0) != 0;
}

// Each item left apart said by itself, its words then what to do, so that
// items moving opposite ways (leave overpaid, overtime unpaid) never cancel
// into silence; an item of nil says nothing.
std::string items_apart(std::span<const std::pair<std::string, core::Amount>> items) {
  std::string text;
  for (const auto& [words, amount] : items) {
    if (amount == 0) continue;
    if (!text.empty()) text += ' ';
    text += words + apart_words(amount);
  }
  return text;
}

core::Result<std::string> apart_by_item(const DuesChange& change) {
  const core::Amount statutory = change.statutory.value_or(0);
  const core::Amount advance = change.advance.value_or(0);
  const core::Amount rest =
      TAVORO_TRY(core::safe_amount(core::Wide{change.apart} - change.salary - change.overtime -
                                   change.leave - statutory - advance - change.stock));
  const std::pair<std::string, core::Amount> items[] = {
      {"Salary: ", change.salary},   {"Overtime: ", change.overtime},
      {"Leave pay: ", change.leave}, {"Notice pay, severance and service pay: ", statutory},
      {"Salary advance: ", advance}, {"Stock from a staff request: ", change.stock},
      {"The other dues: ", rest}};
  return items_apart(items);
}

// A staff request's stock the dues now recover that `taken` (the frozen
// recoveries the final pay takes) does not hold, negated: to recover apart.
core::Result<core::Amount> stock_not_taken(const std::vector<DuesRecovery>& taken,
                                           const std::vector<DuesRecovery>& now) {
  core::Wide left = 0;
  for (const DuesRecovery& recovery : now) {
    if (!recovery.source.starts_with("request:")) continue;
    const bool held = std::ranges::any_of(
        taken, [&](const DuesRecovery& one) { return one.source == recovery.source; });
    if (!held) left -= recovery.amount;
  }
  return core::safe_amount(left);
}

// Salary advances still owed that no standing run or final pay takes back and
// the final pay's own sentence does not say, negated: to recover apart. On
// dues unchanged at settlement the final pay took every advance the dues
// held, so what is owed now was lent since, on a device that did not yet hold
// the settlement, or given back by a run reversed since.
core::Result<core::Amount> advance_not_taken(BooksContext& books, const Exit& exit,
                                             const std::vector<DuesRecovery>& now) {
  core::Wide owed = 0;
  for (const DuesRecovery& recovery : now) {
    if (recovery.source == "advance") owed += recovery.amount;
  }
  const std::string item = "exit:" + exit.id + ":recovery:advance";
  const std::vector<RecoveredApart> said = TAVORO_TRY(final_pay_recovered_apart(books, exit));
  for (const RecoveredApart& one : said) {
    if (one.item_id == item) owed -= core::Wide{one.owed} - one.taken;
  }
  return core::safe_amount(owed > 0 ? -owed : core::Wide{0});
}

// A settlement made over changed dues goes on saying what it left apart, as
// its settled action keeps it.
// Of it, the overtime, the leave pay and a staff request's stock are read as
// the facts stand: approved overtime to the last day that no recorded run or
// final pay holds, whether the settlement left it apart, a run reversed since
// gave it back, or a run since paid it; leave the ledger holds to the last day
// that the final pay did not pay out; and stock no standing run takes back.
core::Status note_dues_left_apart(BooksContext& books, Exit& exit,
                                  const StandingFinalPayLine& final_line) {
  if (!exit.dues || !exit.payroll_run_id) return {};
  std::optional<DuesChange> change = TAVORO_TRY(settled_dues_change(books, exit));
  const core::Result<FinalDues> now = compute_final_dues(books, exit.input);
  const core::Amount overtime_left =
      now ? now->overtime_due.amount : (change ? change->overtime : core::Amount{0});
  core::Amount leave_left = change ? change->leave : core::Amount{0};
  if (now) leave_left = TAVORO_TRY(leave_pay_left(books, exit, *now));
  // Stock no standing run nor the final pay deducts, as the facts stand: the
  // dues leave out what a posted run carries, the final pay among them.
  core::Amount stock_left = change ? change->stock : core::Amount{0};
  if (now) stock_left = TAVORO_TRY(stock_not_taken({}, now->recoveries));
  // The notice pay, severance and service pay as the terms come to now, less
  // what the standing final pay's line pays of them.
  std::optional<StatutoryDuesLeft> statutory;
  core::Amount statutory_left = 0;
  if (now) {
    statutory = TAVORO_TRY(statutory_dues_left(*now, final_line));
    statutory_left = TAVORO_TRY(money_sub(statutory->owed, statutory->paid));
  }
  // The overtime the final pay paid, at the pay as it now stands.
  const FinalPayOvertime paid_overtime = TAVORO_TRY(final_pay_overtime(books, exit));
  const core::Amount repriced_left = TAVORO_TRY(money_sub(paid_overtime.owed, paid_overtime.paid));
  if (!change) {
    core::Amount advance_left = 0;
    if (now) advance_left = TAVORO_TRY(advance_not_taken(books, exit, now->recoveries));
    // One sentence of every item left apart, each in its own words.
    const std::pair<std::string, core::Amount> items[] = {
        {"Salary advances of " + core::format_amount_text(-advance_left) +
             " are taken back by no standing run or final pay: ",
         advance_left},
        {"Stock from a staff request of " + core::format_amount_text(-stock_left) +
             " is taken back by no standing run or final pay: ",
         stock_left},
        {"Approved overtime of " + core::format_amount_text(overtime_left) +
             " to the last day is paid by no standing run or final pay: ",
         overtime_left},
        {"The overtime the final pay paid, " + core::format_amount_text(paid_overtime.paid) +
             ", comes to " + core::format_amount_text(paid_overtime.owed) +
             " at the pay as it now stands: ",
         repriced_left},
        {"Leave to the last day has moved since the final pay paid it out: ", leave_left},
        {"Notice pay, severance and service pay to the last day come to " +
             core::format_amount_text(statutory ? statutory->owed : 0) +
             " and the final pay pays " +
             core::format_amount_text(statutory ? statutory->paid : 0) + ": ",
         statutory_left},
    };
    std::string text = items_apart(items);
    if (text.empty()) return {};
    exit.warnings.push_back(overridable_warning(kDuesLeftApartCode, std::move(text)));
    return {};
  }
  change->apart =
      TAVORO_TRY(core::safe_amount(core::Wide{change->apart} - change->overtime + overtime_left -
                                   change->leave + leave_left - change->stock + stock_left));
  change->overtime = overtime_left;
  change->leave = leave_left;
  change->stock = stock_left;
  // The statutory dues too, where the settlement kept their part.
  if (change->statutory && statutory) {
    change->apart = TAVORO_TRY(
        core::safe_amount(core::Wide{change->apart} - *change->statutory + statutory_left));
    change->statutory = statutory_left;
  }
  // The overtime it paid too, where the settlement kept its part.
  if (change->overtime_repriced) {
    change->apart = TAVORO_TRY(
        core::safe_amount(core::Wide{change->apart} - *change->overtime_repriced + repriced_left));
    change->overtime_repriced = repriced_left;
  }
  // The advances too, where the settlement kept their part.
  if (change->advance && now) {
    const core::Amount advance_left = TAVORO_TRY(advance_not_taken(books, exit, now->recoveries));
    change->apart =
        TAVORO_TRY(core::safe_amount(core::Wide{change->apart} - *change->advance + advance_left));
    change->advance = advance_left;
  }
  if (!moves_apart(*change)) return {};
  std::string text = TAVORO_TRY(dues_left_apart_sentence(*exit.dues, *change));
  exit.warnings.push_back(overridable_warning(kDuesLeftApartCode, std::move(text)));
  return {};
}

core::Amount advance_in(const std::vector<DuesRecovery>& recoveries) {
  core::Amount total = 0;
  for (const DuesRecovery& recovery : recoveries) {
    if (recovery.source == "advance") total += recovery.amount;
  }
  return total;
}

core::Amount recovered(core::Amount gross, core::Amount net_before_tax) {
  return gross - net_before_tax;
}

// The figures that moved, in the tense of the reader: while the exit waits, or
// as they stood when the final pay settled it.
std::string moved_figures(const FinalDues& frozen, const DuesChange& change, bool settled) {
  const core::Amount recovered_now = recovered(change.gross, change.net_before_tax);
  const core::Amount recovered_frozen = recovered(frozen.gross, frozen.net_before_tax);
  const bool gross_moved = change.gross != frozen.gross;
  const bool recovery_moved = recovered_now != recovered_frozen;
  const std::string when = settled ? " at settlement" : "";
  std::string text = settled ? "The final dues came to " : "The final dues now come to ";
  if (gross_moved && recovery_moved) {
    return text + core::format_amount_text(change.gross) + " gross and recover " +
           core::format_amount_text(recovered_now) + when + ", not the " +
           core::format_amount_text(frozen.gross) + " gross and " +
           core::format_amount_text(recovered_frozen) + " frozen at submission.";
  }
  if (gross_moved) {
    return text + core::format_amount_text(change.gross) + " gross" + when + ", not the " +
           core::format_amount_text(frozen.gross) + " frozen at submission.";
  }
  if (!recovery_moved) {
    return std::string(settled ? "The items of the final dues had moved at settlement"
                               : "The items of the final dues have moved") +
           ", within the " + core::format_amount_text(frozen.gross) +
           " gross frozen at submission.";
  }
  return std::string(settled ? "The final dues recovered " : "The final dues now recover ") +
         core::format_amount_text(recovered_now) + when + ", not the " +
         core::format_amount_text(recovered_frozen) + " frozen at submission.";
}

}  // namespace

core::Result<std::optional<DuesChange>> settled_dues_change(BooksContext& books, const Exit& exit) {
  if (!exit.payroll_run_id) return std::nullopt;
  const auto row = TAVORO_TRY(query_first_row(
      books.connection,
      "SELECT data_json FROM exit_actions WHERE exit_id=? AND kind='settled' AND "
      "json_extract(data_json,'$.runId')=? ORDER BY created_at DESC,id DESC LIMIT 1",
      {SqlValue(exit.id), SqlValue(*exit.payroll_run_id)}));
  if (!row) return std::nullopt;
  const std::string_view text = TAVORO_TRY(row_str(*row, "data_json"));
  const core::Json data = core::Json::parse(text, nullptr, false);
  if (!data.is_object()) return std::unexpected(core::invalid_database());
  if (!data.contains("duesChange")) return std::nullopt;
  return dues_change_from_record(data["duesChange"]);
}

core::Result<std::optional<DuesChange>> dues_change(BooksContext& books, const Exit& exit) {
  const bool open = exit.status == ExitStatus::Submitted || exit.status == ExitStatus::Approved;
  if (!open || !exit.dues) return std::nullopt;
  const core::Result<FinalDues> now = compute_final_dues(books, exit.input);
  if (!now) return std::nullopt;
  const FinalDues& frozen = *exit.dues;
  // The final pay recovers what was frozen, but of an advance no more than
  // the books still show owed.
  const core::Amount advance_frozen = advance_in(frozen.recoveries);
  const core::Amount advance_taken = std::min(advance_frozen, advance_in(now->recoveries));
  // Nor a staff request's stock that a run recorded since has deducted, which
  // the dues as they stand no longer hold.
  core::Wide left_out = 0;
  for (const DuesRecovery& recovery : frozen.recoveries) {
    if (!recovery.source.starts_with("request:")) continue;
    const bool still_due = std::ranges::any_of(
        now->recoveries, [&](const DuesRecovery& one) { return one.source == recovery.source; });
    if (!still_due) left_out += recovery.amount;
  }
  // Nor an asset handed back or written off since, the business's again.
  for (const DuesRecovery& recovery : frozen.recoveries) {
    if (!recovery.source.starts_with("asset:")) continue;
    const bool kept =
        TAVORO_TRY(leaver_keeps_asset(books, recovery.source.substr(6), exit.input.employee_id));
    if (!kept) left_out += recovery.amount;
  }
  const core::Wide recovered_by_final_pay =
      core::Wide{recovered(frozen.gross, frozen.net_before_tax)} - advance_frozen + advance_taken -
      left_out;
  // A claim the frozen dues count and a recorded run has paid since leaves
  // the gross, and the final pay leaves it out: nothing of it is apart.
  core::Wide paid_by_runs = 0;
  for (const PayrollItem& item : frozen.source_items) {
    const std::optional<core::Amount> elsewhere = TAVORO_TRY(item_total_in_recorded_runs(
        books, exit.input.employee_id, item.definition.id, exit.payroll_run_id));
    if (elsewhere && *elsewhere != 0) paid_by_runs += item.rate;
  }
  const core::Wide apart =
      core::Wide{now->gross} - frozen.gross + paid_by_runs -
      (core::Wide{recovered(now->gross, now->net_before_tax)} - recovered_by_final_pay);
  DuesChange change{.gross = now->gross, .net_before_tax = now->net_before_tax, .seen = {}};
  change.apart = TAVORO_TRY(core::safe_amount(apart));
  // The final period's salary is read as the facts stand on every read of a
  // settled exit, which says its own part apart.
  change.salary = TAVORO_TRY(core::safe_amount(core::Wide{now->salary_to_last_day.amount} -
                                               frozen.salary_to_last_day.amount));
  // Overtime approved since the freeze is paid by no final pay; a run may pay
  // it later, so a settled exit reads that part as it stands.
  core::Wide approved_since = 0;
  for (const PayrollItem& item : now->source_items) {
    if (!item.definition.id.starts_with("overtime:")) continue;
    const bool frozen_too = std::ranges::any_of(frozen.source_items, [&](const PayrollItem& one) {
      return one.definition.id == item.definition.id;
    });
    if (!frozen_too) approved_since += item.rate;
  }
  change.overtime = TAVORO_TRY(core::safe_amount(approved_since));
  // The overtime frozen that the final pay pays at its frozen figures, worth
  // what the pay as it stands makes it (an amount typed over the dues was
  // agreed).
  core::Wide repriced = 0;
  if (find_override(exit.input.overrides, "overtime") == nullptr) {
    for (const PayrollItem& item : frozen.source_items) {
      if (!item.definition.id.starts_with("overtime:")) continue;
      const auto still =
          std::ranges::find(now->source_items, item.definition.id,
                            [](const PayrollItem& one) { return one.definition.id; });
      if (still != now->source_items.end()) repriced += core::Wide{still->rate} - item.rate;
    }
  }
  change.overtime_repriced = TAVORO_TRY(core::safe_amount(repriced));
  change.leave =
      TAVORO_TRY(core::safe_amount(core::Wide{now->leave_pay.amount} - frozen.leave_pay.amount));
  change.stock = TAVORO_TRY(stock_not_taken(frozen.recoveries, now->recoveries));
  change.advance =
      TAVORO_TRY(core::safe_amount(core::Wide{advance_taken} - advance_in(now->recoveries)));
  change.statutory = TAVORO_TRY(statutory_dues_moved(frozen, *now));
  // Items that moved opposite ways by the same amount leave the figures as
  // they were frozen, and are a change all the same.
  if (now->gross == frozen.gross && now->net_before_tax == frozen.net_before_tax &&
      change.salary == 0 && change.overtime == 0 && change.overtime_repriced == 0 &&
      change.leave == 0 && change.statutory == 0) {
    return std::nullopt;
  }
  std::optional<DuesChangeSeen> seen = TAVORO_TRY(latest_seen(books, exit.id));
  if (seen && seen->gross == change.gross && seen->net_before_tax == change.net_before_tax) {
    change.seen = std::move(seen);
  }
  return change;
}

std::string dues_change_words(const FinalDues& frozen, const DuesChange& change) {
  const core::Amount recovered_now = recovered(change.gross, change.net_before_tax);
  const core::Amount recovered_frozen = recovered(frozen.gross, frozen.net_before_tax);
  std::string words;
  if (change.gross != frozen.gross) {
    words = "now " + core::format_amount_text(change.gross) + " gross, not " +
            core::format_amount_text(frozen.gross);
  }
  if (recovered_now != recovered_frozen) {
    if (!words.empty()) words += "; ";
    words += "now recovering " + core::format_amount_text(recovered_now) + ", not " +
             core::format_amount_text(recovered_frozen);
  }
  if (words.empty()) {
    words = "items moved within the same " + core::format_amount_text(frozen.gross) + " gross";
  }
  return words;
}

core::Result<std::string> dues_change_seen_by(const DuesChangeSeen& seen) {
  const std::string day = TAVORO_TRY(core::day_month_year_text(seen.on));
  return "by " + seen.by + " on " + day;
}

core::Result<std::string> dues_change_sentence(const Exit& exit, const DuesChange& change) {
  if (!exit.dues) return std::unexpected(core::storage_error());
  std::string text = moved_figures(*exit.dues, change, false);
  if (exit.status == ExitStatus::Submitted) {
    text +=
        " Reject the exit and submit it again to pay the new figures, or approve it to pay those "
        "frozen.";
  } else if (!moves_apart(change)) {
    text += " Settling pays the approved figures, recovering no more than is still owed.";
  } else {
    const std::string items = TAVORO_TRY(apart_by_item(change));
    text += " Settling pays the approved figures. " + items;
  }
  if (change.seen) {
    const std::string by = TAVORO_TRY(dues_change_seen_by(*change.seen));
    text += " Seen " + by + ".";
  } else {
    text += " No one has marked the new figures as seen.";
  }
  return text;
}

core::Result<std::string> dues_left_apart_sentence(const FinalDues& frozen,
                                                   const DuesChange& change) {
  const std::string items = TAVORO_TRY(apart_by_item(change));
  return moved_figures(frozen, change, true) + " Settled on the approved figures. " + items;
}

core::Json dues_change_record(const DuesChange& change) {
  core::Json out = core::Json::object();
  out["gross"] = change.gross;
  out["netBeforeTax"] = change.net_before_tax;
  out["apart"] = change.apart;
  out["salary"] = change.salary;
  out["overtime"] = change.overtime;
  out["leave"] = change.leave;
  out["stock"] = change.stock;
  if (change.advance) out["advance"] = *change.advance;
  if (change.overtime_repriced) out["overtimeRepriced"] = *change.overtime_repriced;
  if (change.statutory) out["statutory"] = *change.statutory;
  return out;
}

core::Result<std::optional<DuesChange>> dues_change_from_record(const core::Json& record) {
  if (!record.is_object() || !record.contains("apart")) return std::nullopt;
  for (const char* key : {"gross", "netBeforeTax", "apart"}) {
    if (!record[key].is_number_integer()) return std::unexpected(core::invalid_database());
  }
  // Records written before settlements kept these parts have none.
  core::Amount parts[4] = {0, 0, 0, 0};
  const char* names[4] = {"salary", "overtime", "leave", "stock"};
  for (int i = 0; i < 4; ++i) {
    if (!record.contains(names[i])) continue;
    if (!record[names[i]].is_number_integer()) return std::unexpected(core::invalid_database());
    parts[i] = record[names[i]].get<core::Amount>();
  }
  // Nor the advances, the statutory dues and the overtime repriced, before
  // settlements kept them.
  std::optional<core::Amount> kept[3];
  const char* later[3] = {"advance", "statutory", "overtimeRepriced"};
  for (int i = 0; i < 3; ++i) {
    if (!record.contains(later[i])) continue;
    if (!record[later[i]].is_number_integer()) return std::unexpected(core::invalid_database());
    kept[i] = record[later[i]].get<core::Amount>();
  }
  return DuesChange{.gross = record["gross"].get<core::Amount>(),
                    .net_before_tax = record["netBeforeTax"].get<core::Amount>(),
                    .seen = {},
                    .apart = record["apart"].get<core::Amount>(),
                    .salary = parts[0],
                    .overtime = parts[1],
                    .overtime_repriced = kept[2],
                    .leave = parts[2],
                    .stock = parts[3],
                    .advance = kept[0],
                    .statutory = kept[1]};
}

core::Status note_dues_change(BooksContext& books, Exit& exit) {
  TAVORO_TRY(note_recovered_apart(books, exit));
  // A settled exit's notes all read the standing final pay's line: read once.
  StandingFinalPayLine final_line;
  if (exit.status == ExitStatus::Settled) {
    final_line = TAVORO_TRY(standing_final_pay_line(books, exit));
  }
  TAVORO_TRY(note_final_period_left(books, exit, final_line));
  TAVORO_TRY(note_arrears_left(books, exit));
  TAVORO_TRY(note_recurring_left(books, exit, final_line));
  if (exit.status == ExitStatus::Settled) return note_dues_left_apart(books, exit, final_line);
  const std::optional<DuesChange> change = TAVORO_TRY(dues_change(books, exit));
  if (!change) return {};
  std::string text = TAVORO_TRY(dues_change_sentence(exit, *change));
  exit.warnings.push_back(overridable_warning(kDuesChangedCode, std::move(text)));
  exit.dues_change_seen = change->seen;
  return {};
}

}  // namespace tavoro::db
