// Argument kinds of the stock methods that the shared readers lack.
#pragma once

#include "core/arg_record.hpp"

namespace tavoro::db {

// Any JSON number, kept as a real for the stock rules to check and round.
core::Result<double> as_stock_number(const core::Json& value);

}  // namespace tavoro::db
