// The assistant's methods that read other domains' records (the company, the
// business profile, the module switches, payroll lines): bound in the entry,
// which hands them the calls and readers they need.
#pragma once

#include <span>
#include <string_view>

#include "core/error.hpp"
#include "db/ai/engine_call.hpp"
#include "db/base/method_binding.hpp"
#include "db/payroll/lines/payroll_line.hpp"

namespace tavoro::db {

std::span<const BindingTable> assistant_read_bindings();

// The supporting reads of the book context (company, getBusinessProfile,
// listModules), answered by their bound bodies: they need no grant, and they
// must answer while the assistant is switched off, when the head would refuse
// every nested call of the assistant but aiBookContext itself.
AiEngineCall assistant_context_reads();

// The stored line of a live payslip line: NOT_FOUND "This payslip line is
// unavailable." for a removed line or one of a discarded run, STORAGE_ERROR for
// a stored line that does not read.
core::Result<PayrollLine> load_explained_payslip_line(BooksContext& books,
                                                      std::string_view line_id);

}  // namespace tavoro::db
