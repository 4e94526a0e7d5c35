// Where a conversation's untrusted reading is remembered: each person's thread
// keeps the kinds of untrusted content the assistant has read in it, so every
// later proposal of that thread is shown as tainted. The list only grows.
#pragma once

#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "changes/preview_record.hpp"
#include "core/error.hpp"
#include "core/json.hpp"
#include "db/base/books_context.hpp"

namespace tavoro::db {

// The preview's own taint source, in the order a preview and a thread list them.
using TaintSource = changes::AiTaintSource;

// "statement", "attachment", "import", "foreign_author".
std::string_view taint_source_name(TaintSource source);
std::optional<TaintSource> taint_source_from_name(std::string_view name);

// The names as a JSON array, in the list's order.
core::Json taint_sources_json(std::span<const TaintSource> sources);

// The acting person's sources of the thread, in the order first added; none
// without a row. A stored list that does not read is STORAGE_ERROR.
core::Result<std::vector<TaintSource>> read_thread_taint(BooksContext& books,
                                                         std::string_view thread_id);

// Appends the sources the thread does not hold yet (each once, in the given
// order) inside a write transaction, nesting in the caller's, and returns the
// whole list. The row is written even when nothing was added. A blank thread id
// or one over 256 bytes is INVALID_INPUT.
core::Result<std::vector<TaintSource>> add_thread_taint(BooksContext& books,
                                                        std::string_view thread_id,
                                                        std::span<const TaintSource> sources);

// The body of aiThreadTaint: [thread id, array of source names] -> the merged
// list as names.
core::Result<core::Json> ai_thread_taint_method(BooksContext& books,
                                                std::span<const core::Json> args);

}  // namespace tavoro::db
