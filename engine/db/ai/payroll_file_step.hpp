// The one step method behind the assistant's six payroll files (aiPayrollFile):
// PAYE, NSSF, SHIF and the housing levy from the statutory file method, the
// bank and M-Pesa files from their own, each called as a nested request of the
// same actor so that method's own checks apply.
#pragma once

#include <span>

#include "core/error.hpp"
#include "core/json.hpp"
#include "db/ai/plan/change_planner.hpp"
#include "db/base/books_context.hpp"

namespace tavoro::db {

// Argument 0 {file, runId, bank}: file one of paye, nssf, shif, ahl, bank,
// mpesa. Answers the file method's reply.
core::Result<core::Json> ai_payroll_file(BooksContext& books, const PlannerCalls& calls,
                                         std::span<const core::Json> args);

}  // namespace tavoro::db
