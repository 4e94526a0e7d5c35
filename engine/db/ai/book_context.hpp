// The assistant's view of the book and of the person it works for: pack,
// currency, VAT registration, time zone, fiscal year, eTIMS use, the acting
// person with their grants, the modules switched on and the assistant switch.
// Computed on each call; nothing is cached.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "core/error.hpp"
#include "core/json.hpp"
#include "db/ai/engine_call.hpp"
#include "db/base/books_context.hpp"

namespace tavoro::db {

// The book context object, keys packId, currency, vatRegistered, timeZone,
// fiscalYearStart, etims, userId, name, role, perms, modules, aiEnabled. The
// company and business profile come through `call` (the entry's dispatcher);
// no company is INVALID_INPUT "No company".
core::Result<core::Json> ai_book_context(BooksContext& books, const AiEngineCall& call);

// The body of aiBookContext: no argument or null gives the context; a thread id
// adds that thread's facts as the last key "facts".
core::Result<core::Json> ai_book_context_method(BooksContext& books, const AiEngineCall& call,
                                                std::span<const core::Json> args);

// The facts of one thread for the acting person: taint, periodStatus (from the
// company's lockDate, given as it is stored or null) and the newest 100 changes.
core::Result<core::Json> assistant_turn_facts(BooksContext& books, std::string_view thread_id,
                                              const core::Json& lock_date);

// The stored text of a live payslip line (its run not discarded, the line not
// removed); NOT_FOUND "This payslip line is unavailable." otherwise, and a
// missing or non-text column is STORAGE_ERROR. The payroll domain reads the
// text as its line (load_explained_payslip_line in the entry).
core::Result<std::string> load_explained_payslip_line_text(BooksContext& books,
                                                           std::string_view line_id);

}  // namespace tavoro::db
