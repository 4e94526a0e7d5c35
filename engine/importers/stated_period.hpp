// The period a statement says it covers, in the heading above its lines. A bank
// prints it so the reader knows what the lines span; the readers hold the lines'
// dates to it where two date columns tell different stories.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavoro::importers {

// Every date written in a line of text, as "yyyy-mm-dd", in the line's order
// ("Statement Period: 01 Mar 2026 - 31 Mar 2026" gives two).
std::vector<std::string> dates_in(std::string_view line);

struct StatedPeriod {
  std::string start;
  std::string end;
};

// The period a heading line states ("Statement Period: 01/03/2026 to 31/03/2026",
// "Time Period:,01/03/2026 - 31/03/2026"): its first and last dates, when the
// line names a period and holds two dates in order.
std::optional<StatedPeriod> stated_period(std::string_view line);

}  // namespace tavoro::importers
