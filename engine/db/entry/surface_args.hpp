// Checking the body of a public operation against its argument rules and turning
// the checked values into the positional arguments of the op's engine method.
// Messages name a field by its public path, a line's field with the line's index.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/error.hpp"
#include "core/json.hpp"
#include "db/entry/surface_op.hpp"

namespace tavoro::db {

// The VAT rate in basis points of a tax class on a date (the point-of-sale
// layer's api_line_vat_rate), with its refusals.
using LineVatRateFn =
    std::function<core::Result<std::int64_t>(std::string_view tax_class, std::string_view date)>;
using BooksTodayFn = std::function<core::Result<std::string>()>;

// What the rules need besides the body.
struct SurfaceArgContext {
  std::optional<std::string> call_date;  // the body's `date`
  LineVatRateFn line_vat_rate;
  BooksTodayFn books_today;          // asked at most once, only when the body has no date
  std::optional<std::string> today;  // filled by the first ask
};

// The values checked in one object, in the order they were checked. Rules of the
// same object that depend on another member (a line's tax class and quantity,
// a default taken from another member) read them here.
struct CheckedSurfaceArgs {
  std::vector<const SurfaceArg*> rules;
  std::vector<core::Json> values;  // values[i] is what rules[i] passes on
  // Quantity members in thousandths, so a line amount divides in whole numbers.
  std::vector<std::pair<std::string_view, std::int64_t>> quantities_milli;
};

// The value checked for the member `name`, or nullptr.
const core::Json* checked_value(const CheckedSurfaceArgs& checked, std::string_view name);

// Every member must name a rule and none may be computed; then each rule in
// order (line VAT rate and line amount last) gives its checked value, its
// default, or its refusal. `prefix` is empty at the top and "lines[2]." in a line.
core::Result<CheckedSurfaceArgs> check_surface_args(SurfaceArgContext& context,
                                                    std::span<const SurfaceArg> rules,
                                                    const core::Json& body,
                                                    std::string_view prefix);

// One present, non-null value by its rule's kind: the value passed on, or the
// kind's refusal naming prefix + public name.
core::Result<core::Json> check_surface_value(SurfaceArgContext& context, const SurfaceArg& rule,
                                             const core::Json& value,
                                             const CheckedSurfaceArgs& checked,
                                             std::string_view prefix);

// Whole: the value becomes argument `position`; Field: argument `position` is
// made an object (unless it is one) and gets the member; Lookup: nothing.
// Missing positions are filled with null.
void place_surface_arg(std::vector<core::Json>& args, SurfacePlacement placement,
                       std::uint8_t position, std::string_view member, core::Json value);

// The fixed value of a fixed argument.
core::Json surface_fixed_value(const SurfaceFixedArg& fixed);

// Decimal texts of the public surface, scaled to whole units: money in minor
// units ("-12.5" gives -1250), quantities in thousandths ("2.5" gives 2500).
std::optional<std::int64_t> parse_money_text(std::string_view text);
std::optional<std::int64_t> parse_quantity_text(std::string_view text);

// A JSON whole number: an integer within 64 bits, or a float with no fraction
// inside the safe range; none otherwise.
std::optional<std::int64_t> whole_number(const core::Json& value);

}  // namespace tavoro::db
