// A final pay takes back no more than it pays: its recoveries (salary paid
// ahead, an advance, a staff request, an asset) are cut, the last first, to
// the most that leaves its gross and net pay at nil or above, and what is cut is owed
// apart by the leaver, in words on the line and on the exit.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "core/json.hpp"
#include "core/money.hpp"
#include "db/payroll/lines/payroll_line.hpp"

namespace tavoro::db {

// The end of the name of a final pay's claw-back of pay earlier lines paid
// past what the leaver is owed: "Salary already paid above final
// entitlement", "House allowance already paid above final entitlement".
inline constexpr std::string_view kPaidAheadSuffix = " already paid above final entitlement";

// A recovery the final pay could take only part of.
struct RecoveredApart {
  std::string item_id{};
  std::string what{};  // as the sentence names it: "salary paid ahead", "Asset AST-00001 …"
  core::Amount owed = 0;
  core::Amount taken = 0;
};

using ComputeLine = std::function<core::Result<PayrollLine>(const PayrollLineInput&)>;

// Cuts the input's recoveries until the computed line's gross and net pay
// are nil or above, and returns the line computed from the cut input with each cut
// recovery. Nothing is cut when they are already; every recovery is cut whole
// when taking none would not bring them there (a statutory deduction may take
// a line below nil, a recovery never).
struct CappedFinalPay {
  PayrollLine line{};
  std::vector<RecoveredApart> apart{};
};
core::Result<CappedFinalPay> take_no_more_than_paid(PayrollLineInput& input,
                                                    const ComputeLine& compute);

// The same for a run's line, on every road that makes one (a fresh line, a
// refresh of a draft or of a reversed run's copy): an advance is cut to what
// the line can pay, and the rest stays owed for the next pay or the final
// pay. A staff request's stock is recovered whole, as its recording checks,
// so a request the line cannot take all of is left off it whole.
core::Result<PayrollLine> take_what_the_line_pays(PayrollLineInput& input,
                                                  const ComputeLine& compute);

// "The final pay could take back only 0.00 of the 14,477.27 of salary paid
// ahead: recover 14,477.27 from Wanjiru apart."
std::string recovered_apart_sentence(const RecoveredApart& apart, std::string_view name);

// [{itemId, what, owed, taken}], as the prepared record and the settled exit
// keep them, and back.
core::Json recovered_apart_json(const std::vector<RecoveredApart>& apart);
core::Result<std::vector<RecoveredApart>> recovered_apart_from_json(const core::Json& value);

}  // namespace tavoro::db
