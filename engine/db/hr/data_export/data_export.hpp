// The employee's copy of everything the book keeps about them and about the
// member as a requester: one JSON document of fourteen sections, or the same
// text printed in a PDF. Every export is recorded in the audit log.
#pragma once

#include <string_view>

#include "core/error.hpp"
#include "core/json.hpp"
#include "db/base/books_context.hpp"
#include "db/hr/documents/hr_file.hpp"

namespace tavoro::db {

// The reply view of one staff request. Staff requests sit above HR: their
// domain installs the view once per process when its methods are gathered;
// with none installed the export lists no requests.
using ExportRequestView = core::Result<core::Json> (*)(BooksContext& books,
                                                       std::string_view request_id);
void install_export_request_view(ExportRequestView view);

// "my-data.json" of the employee linked to the caller: the sections in key
// order, every object's members in byte order of their keys, written with an
// indent of two spaces; the audit event is written before the file is handed
// over, and a failure anywhere returns nothing.
core::Result<HrFile> export_my_data(BooksContext& books);

// The same export (and its audit event), its text line by line under the title
// "My employment records": "my-data.pdf".
core::Result<HrFile> export_my_data_pdf(BooksContext& books);

}  // namespace tavoro::db
