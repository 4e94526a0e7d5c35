// The final dues of a leaver: what the business owes on the last day, what it
// may recover, the rates behind the figures and the warnings a person must
// review. Worked out from the books as they stand; it writes nothing, so a
// preview and the figures frozen at submission come from the same place.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "core/json.hpp"
#include "core/money.hpp"
#include "db/base/books_context.hpp"
#include "db/hr/exits/exits.hpp"
#include "db/payroll/supplementary/final_pay_cap.hpp"
#include "pack-ke/hr_pack.hpp"

namespace tavoro::db {

// The dues of the exit the input describes, on its last day. The input is
// checked first; the first failure ends it and no partial figures come back.
core::Result<FinalDues> compute_final_dues(BooksContext& books, const ExitInput& input);

// Whether the employee holds the asset now and it stands in the register,
// disposed of on no day: an asset the final pay may recover and sell to her.
// One handed back or written off since the dues were frozen is not.
core::Result<bool> leaver_keeps_asset(BooksContext& books, std::string_view asset_id,
                                      std::string_view employee_id);

// What the terms of an exit not yet settled (submitted or approved) come to
// now, when it differs from what was frozen at submission: a pay change
// back-dated into the final month after the freeze, made here or arriving by
// sync; with the latest word that a person saw it, when that word names these
// very figures. None when they agree, the exit is settled or no dues compute now.
struct DuesChange {
  core::Amount gross = 0;
  core::Amount net_before_tax = 0;
  std::optional<DuesChangeSeen> seen{};
  // What settling on the approved figures leaves to pay the leaver apart
  // (negative: to recover apart): the change in gross less the change in what
  // the final pay may recover, which takes no more of an advance than is
  // still owed.
  core::Amount apart = 0;
  // Of `apart`, the change in the final period's salary, which a settled
  // exit's final period account says as the facts stand.
  core::Amount salary = 0;
  // Of `apart`, the overtime approved since the freeze and paid by no run,
  // which a settled exit reads as it stands.
  core::Amount overtime = 0;
  // Of `apart`, the change in what the overtime frozen and still to be paid
  // is worth at the pay as it stands, which a settled exit reads as its final
  // pay paid it; none in records written before settlements kept it.
  std::optional<core::Amount> overtime_repriced{};
  // Of `apart`, the change in the leave pay.
  core::Amount leave = 0;
  // Of `apart`, a staff request's stock that the final pay does not take back
  // (negative, to recover), which a settled exit reads as it stands.
  core::Amount stock = 0;
  // Of `apart`, the salary advances still owed that the final pay does not
  // take back (negative, to recover), which a settled exit reads as they
  // stand; none in records written before settlements kept it.
  std::optional<core::Amount> advance{};
  // Of `apart`, the change in the notice pay, severance and service pay, which
  // a settled exit reads as they stand; none in records written before
  // settlements kept it.
  std::optional<core::Amount> statutory{};
};
core::Result<std::optional<DuesChange>> dues_change(BooksContext& books, const Exit& exit);
// The change a settled exit's standing final pay was settled over, as its
// settled action keeps it; none when it was settled on unchanged dues.
core::Result<std::optional<DuesChange>> settled_dues_change(BooksContext& books, const Exit& exit);

// "by Wanjiku Kamau on 25 Jun 2026", after "Seen" or "seen".
core::Result<std::string> dues_change_seen_by(const DuesChangeSeen& seen);

// The figures that moved, as the approver's line names them: "now 98,015.38
// gross, not 85,230.77", "now recovering 5,000.00, not 10,000.00", or both.
std::string dues_change_words(const FinalDues& frozen, const DuesChange& change);

// What the change is said as: the figures that moved, what deciding or
// settling now pays and what it leaves to pay or recover apart, and who saw it
// and when, or that no one has yet.
core::Result<std::string> dues_change_sentence(const Exit& exit, const DuesChange& change);

// What a settlement over changed dues left to pay or recover apart, as the
// settled exit goes on saying it: the figures at settlement beside those
// frozen, and the amount.
core::Result<std::string> dues_left_apart_sentence(const FinalDues& frozen,
                                                   const DuesChange& change);

// The figures as the final pay's record keeps them for the settled exit, and
// read back (none for a record without them).
core::Json dues_change_record(const DuesChange& change);
core::Result<std::optional<DuesChange>> dues_change_from_record(const core::Json& record);

// The same as a pay warning on the exit, wherever the exit is read to be
// decided or settled.
core::Status note_dues_change(BooksContext& books, Exit& exit);

// What the standing final pay could not take back, one pay warning a
// recovery (`recovered_apart_sentence`).
core::Status note_recovered_apart(BooksContext& books, Exit& exit);
// What the standing final pay could not take back, as its prepared record
// keeps it; none without a final pay.
core::Result<std::vector<RecoveredApart>> final_pay_recovered_apart(BooksContext& books,
                                                                    const Exit& exit);

// The standing final pay's own line, read once for all that a settled exit's
// read says of it: nothing without a final pay that stands.
struct StandingFinalPayLine {
  std::optional<std::string> line_id{};
  // What it pays of each dues item ("salary", "severance"): its earning, less
  // a deduction of it.
  std::map<std::string, core::Amount, std::less<>> items{};
  core::Amount item(std::string_view name) const;
};
core::Result<StandingFinalPayLine> standing_final_pay_line(BooksContext& books, const Exit& exit);

// What a settled exit's final period leaves apart as the facts stand now: the
// salary it owes less what the standing runs and final pay pay of it, said as
// a pay warning when not nil. Making a run again is offered only where a run
// of the leaver's that reaches into the final period stands reversed.
core::Status note_final_period_left(BooksContext& books, Exit& exit,
                                    const StandingFinalPayLine& final_line);
std::string final_period_left_sentence(core::Amount owed, core::Amount paid, core::Amount left,
                                       bool a_run_stands_reversed);

// The pay arrears of months before the final period that a settled exit's
// standing runs and final pay leave unpaid (or pay past what is owed), read
// as the pay history and runs stand, said as a pay warning when not nil.
core::Status note_arrears_left(BooksContext& books, Exit& exit);
std::string arrears_left_sentence(core::Amount left);

// Each recurring earning of a settled monthly exit's final period that its
// standing runs and final pay leave unpaid (or pay past the last day), owed by
// the day to the last day, said as a pay warning when not nil.
core::Status note_recurring_left(BooksContext& books, Exit& exit,
                                 const StandingFinalPayLine& final_line);
std::string recurring_left_sentence(std::string_view name, core::Amount owed, core::Amount paid,
                                    core::Amount left);

// The leave pay a settled exit leaves apart as its leave ledger and the pay
// stand: the days to the last day that no final pay paid out (or took back),
// with the days it paid, priced as the dues price leave now (a pay change
// since moves their rate), less what it paid and less what standing lines
// paid for leave paid out and undone since. `now` is the exit's dues worked
// out as they stand.
core::Result<core::Amount> leave_pay_left(BooksContext& books, const Exit& exit,
                                          const FinalDues& now);

// The overtime a settled exit's standing final pay paid: what its line paid
// for the claims, and what they come to at the pay as it now stands (the
// same, for an overtime amount typed over the dues).
struct FinalPayOvertime {
  core::Amount paid = 0;
  core::Amount owed = 0;
};
core::Result<FinalPayOvertime> final_pay_overtime(BooksContext& books, const Exit& exit);

// The statutory dues of a settled exit, notice pay, severance and service
// pay: what its terms come to now (`now`, its dues worked out as they stand)
// and what the standing final pay's line pays of them.
struct StatutoryDuesLeft {
  core::Amount owed = 0;
  core::Amount paid = 0;
};
core::Result<StatutoryDuesLeft> statutory_dues_left(const FinalDues& now,
                                                    const StandingFinalPayLine& final_line);
// How far the notice pay, severance and service pay of `now` are from those frozen.
core::Result<core::Amount> statutory_dues_moved(const FinalDues& frozen, const FinalDues& now);

// One component handed to payroll: the pack's rule for the item (INVALID_INPUT
// "Set country final-dues component rules before calculating final pay" without
// one), the amount unless a figure override of the item replaces it, and the
// four statutory flags unless overridden as "<item>.<flag>".
core::Result<DuesLine> make_dues_line(const std::vector<pack_ke::ComponentFlags>& rules,
                                      std::string_view item, core::Amount amount,
                                      std::string_view explanation,
                                      const std::vector<ExitOverride>& overrides);

// The rule's flag, or the boolean of the "<item>.<flag>" override; any other
// override value is INVALID_INPUT "A component flag must be true or false".
core::Result<bool> component_flag(const std::vector<ExitOverride>& overrides, std::string_view item,
                                  std::string_view flag, bool rule_value);

}  // namespace tavoro::db
