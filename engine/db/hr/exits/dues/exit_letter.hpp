// The final dues letter: the frozen dues of an exit, line by line, for the
// leaver to keep. The payslip of the final run shows the deductions.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "db/base/books_context.hpp"
#include "db/hr/documents/hr_file.hpp"
#include "db/hr/exits/exits.hpp"

namespace tavoro::db {

// The letter's lines; INVALID_INPUT "Submit final dues before producing the
// settlement letter" for an exit without frozen dues.
core::Result<std::vector<std::string>> exit_letter_lines(BooksContext& books, const Exit& exit);

// "final-dues-<exit id>.pdf". Checks no grant.
core::Result<HrFile> exit_letter_pdf(BooksContext& books, std::string_view exit_id);

}  // namespace tavoro::db
