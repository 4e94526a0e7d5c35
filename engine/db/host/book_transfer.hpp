// Whole-book export and import of the open book. An export is the SQLite image
// of the book, marked to open without a WAL file. An import is proven entirely
// in memory by the engine (db::prove_book_file: SQLite header, application id,
// exactly our schema with its tables and no object of anyone else's, quick_check
// and foreign keys, the company record) before one backup step puts it over the
// book, so a refused file never touches the book and a failed copy leaves it as
// it was.
#pragma once

#include <string>
#include <string_view>

#include "core/error.hpp"
#include "db/base/books_context.hpp"

namespace tavoro::db {

inline constexpr std::string_view kBooksTooLargeToExport =
    "These books are too large to export in one file";

// The image with header bytes 18 and 19 (write and read versions) set to 1.
core::Result<std::string> export_database(BooksContext& book);

// Replaces the book's content by the file's. Before the replacement every
// failure leaves the book as it was; a file that is not a book of this schema
// is INVALID_DATABASE. The file's sync settings ("sync." meta keys) are dropped
// unless they name this book's own sync node, so a book from another device
// never writes changes under that device's node; the book then starts a
// reconciliation chain of its own and its transaction number follows its outbox.
core::Status import_database(BooksContext& book, std::string_view file);

}  // namespace tavoro::db
