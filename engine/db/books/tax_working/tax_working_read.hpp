// The engine's read of a country pack's tax working: the book's posted lines up
// to the period's end, summed per day and account, handed with the chart and
// the company's start to the pack of the book.
#pragma once

#include "core/error.hpp"
#include "core/json.hpp"
#include "db/ai/read_queries.hpp"
#include "db/base/books_context.hpp"
#include "db/base/method_binding.hpp"

namespace tavoro::db {

inline constexpr std::size_t kMaxTaxWorkingDays = 40'000;
inline constexpr std::string_view kTaxHistoryTooLong =
    "This book has more than a century of daily tax history.";
inline constexpr std::string_view kChooseTaxObligation = "Choose the tax obligation.";

// The pack's result with `obligation` added: the working id it ran.
core::Result<core::Json> tax_working(BooksContext& books, const ReportQuery& query);

// taxWorking, inputVatLeftOut.
BindingTable tax_working_bindings();

}  // namespace tavoro::db
