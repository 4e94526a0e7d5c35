#include "db/entry/assistant_report_bindings.hpp"

#include <nlohmann/json.hpp>

#include "db/books/company/module_switches.hpp"
#include "db/entry/entry.hpp"

namespace tavoro::db {
namespace {

core::Result<core::Json> report_body(BooksContext& books, std::string_view,
                                     std::span<const core::Json> args) {
  return ai_report_method(books, assistant_read_calls(), args);
}

core::Result<core::Json> receivables_body(BooksContext& books, std::string_view,
                                          std::span<const core::Json> args) {
  return ai_receivables_method(books, assistant_read_calls(), args);
}

core::Result<core::Json> metric_tool_body(BooksContext& books, std::string_view,
                                          std::span<const core::Json> args) {
  return ai_metric_method(books, assistant_read_calls(), args);
}

}  // namespace

const AiReadCalls& assistant_read_calls() {
  static const AiReadCalls kCalls{
      [](BooksContext& books, std::string_view method, std::span<const core::Json> args) {
        return dispatch(books, method, args);
      },
      [](BooksContext& books, std::string_view module) { return feature_enabled(books, module); },
  };
  return kCalls;
}

std::span<const BindingTable> assistant_report_bindings() {
  static constexpr MethodBinding kBindings[] = {
      {"aiReport", report_body},
      {"aiReceivables", receivables_body},
      {"aiMetric", metric_tool_body},
  };
  static const BindingTable kTables[] = {kBindings};
  return kTables;
}

}  // namespace tavoro::db
