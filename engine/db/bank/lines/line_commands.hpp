// The review inbox's own commands on statement lines: listing them, setting
// lines aside and bringing them back.
#pragma once

#include "core/json.hpp"
#include "db/base/method_binding.hpp"
#include "db/books/books.hpp"

namespace tavoro::db {

// {statementId, date, description, amount, balance, reference, counterparty,
// source, id, moneyAccountId, status, suggestedAccountId, suggestionSource,
// entryId}, absent values as null.
core::Json statement_line_json(const StoredStatementLine& line);

// listStatementLines answers its waiting lines with `recordedEntryId` too: the
// entry of the books that already records the line, else null; a rule's or the
// assistant's category is then withheld. Its second argument is a page
// {limit}, or a narrow read: {ids} the lines of those ids, {entryId} the lines
// posted to that entry, either with the status as a condition; two of these at
// once are refused.

// listStatementLines, ignoreStatementLines and restoreStatementLines.
BindingTable statement_line_bindings();

}  // namespace tavoro::db
