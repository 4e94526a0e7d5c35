// The export allowance: the interface writes export files itself and asks here
// first whether this person may make this one today. The kind of export decides
// the grant it needs and whether it must cover a period of at most a year; each
// person's exports of the books' day are counted against a daily cap, and the
// audit event that records an export is also what the count reads.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/arg_record.hpp"
#include "core/error.hpp"
#include "db/base/books_context.hpp"
#include "db/base/method_binding.hpp"

namespace tavoro::db {

enum class ExportClass : std::uint8_t {
  Report,          // no period
  List,            // no period
  Dated,           // a period of at most a year
  AccountantPack,  // a period of at most a year
  ExtensionRecords,
  SubjectRecords,  // records about one person
};

struct ExportKind {
  std::string_view kind;
  std::string_view grant;
  ExportClass export_class = ExportClass::Report;
};

// The kind of that exact name; nothing for any other text.
const ExportKind* find_export_kind(std::string_view kind);

struct ExportSubject {
  std::string kind;
  std::string id;

  bool operator==(const ExportSubject&) const = default;
};

constexpr auto record_fields(core::RecordTag<ExportSubject>) {
  using R = ExportSubject;
  return core::fields(core::member<&R::kind, core::as_text>("kind"),
                      core::member<&R::id, core::as_text>("id"));
}

struct ExportRequest {
  std::string kind;
  std::string format;
  std::optional<std::string> from;
  std::optional<std::string> to;
  std::optional<std::uint32_t> rows;
  std::optional<std::string> filters;
  std::optional<std::string> record_type;
  std::optional<ExportSubject> subject;

  bool operator==(const ExportRequest&) const = default;
};

constexpr auto record_fields(core::RecordTag<ExportRequest>) {
  using R = ExportRequest;
  return core::fields(core::member<&R::kind, core::as_text>("kind"),
                      core::member<&R::format, core::as_text>("format"),
                      core::member<&R::from, core::as_date>("from"),
                      core::member<&R::to, core::as_date>("to"),
                      core::member<&R::rows, core::as_int<std::uint32_t>>("rows"),
                      core::member<&R::filters, core::as_text>("filters"),
                      core::member<&R::record_type, core::as_text>("recordType"),
                      core::member<&R::subject, core::as_record<ExportSubject>>("subject"));
}

struct ExportAllowance {
  std::int64_t used = 0;  // this one included
  std::int64_t limit = 0;

  bool operator==(const ExportAllowance&) const = default;
};

inline constexpr std::int64_t kDefaultExportDailyCap = 50;

// The checks in their order, then the count and the audit event in one write;
// a refusal writes nothing and is not counted.
core::Result<ExportAllowance> record_export(BooksContext& books, const ExportRequest& request);

// recordExport.
BindingTable export_bindings();

}  // namespace tavoro::db
