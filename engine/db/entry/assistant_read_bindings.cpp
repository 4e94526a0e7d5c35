/*
 * Binds aiBookContext and supplies two helpers to other bindings: a call that runs a method's
 * bound body directly, and a reader that turns stored payslip line text into a PayrollLine. The
 * context body uses the first helper for its nested reads, so these skip dispatch.
 */
#include "db/entry/assistant_read_bindings.hpp"

#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "db/ai/ai.hpp"
#include "db/entry/bound_methods.hpp"

namespace tavoro::db {
namespace {

core::Result<core::Json> book_context_body(BooksContext& books, std::string_view,
                                           std::span<const core::Json> args) {
  return ai_book_context_method(books, assistant_context_reads(), args);
}

}  // namespace

AiEngineCall assistant_context_reads() {
  return [](BooksContext& books, std::string_view method,
            std::span<const core::Json> args) -> core::Result<core::Json> {
    // Looked up on each call, so a name without a body gives an internal error when it is used,
    // not earlier.
    const MethodBody body = bound_body(method);
    if (body == nullptr) return std::unexpected(core::internal_error("unbound context read"));
    return body(books, method, args);
  };
}

core::Result<PayrollLine> load_explained_payslip_line(BooksContext& books,
                                                      std::string_view line_id) {
  const std::string text = TAVORO_TRY(load_explained_payslip_line_text(books, line_id));
  auto line = deserialize_payroll_line(text);
  // Load errors have already passed through unchanged; this one covers text that was found but
  // does not parse.
  if (!line) return std::unexpected(core::storage_error());
  return line;
}

std::span<const BindingTable> assistant_read_bindings() {
  static constexpr MethodBinding kBindings[] = {{"aiBookContext", book_context_body}};
  static const BindingTable kTables[] = {kBindings};
  return kTables;
}

}  // namespace tavoro::db
