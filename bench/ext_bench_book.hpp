// A book file with one extension installed and switched on by its install
// events, as the benchmarks of extension lists and runs start from: the
// modules it needs on and the rows the benchmark's SQL writes, in one write.
#pragma once

#include <cstdlib>
#include <string_view>

#include "bench_books.hpp"
#include "db/base/write_transaction.hpp"
#include "db/ext/ext.hpp"

namespace tavoro::db {

struct ExtBenchBook {
  TempBook file;
  BooksContext books = open_or_abort(file.path());

  // `manifest_text` of version 1.0.0; a failure ends the run, since every
  // figure after it would be wrong.
  ExtBenchBook(std::string_view manifest_text, std::string_view rows_sql) {
    auto manifest = ext::read_manifest_text(manifest_text);
    if (!manifest) std::abort();
    const auto written = write_transaction(books, [&](BooksContext& inner) -> core::Status {
      TAVORO_TRY(store_ext_version(inner, *manifest));
      for (InstallAction action : {InstallAction::Installed, InstallAction::Enabled}) {
        TAVORO_TRY(insert_ext_install_event(inner, {.ext_id = manifest->id,
                                                    .version = "1.0.0",
                                                    .action = action,
                                                    .decision_id = std::nullopt,
                                                    .detail = core::Json::object(),
                                                    .note = std::nullopt}));
      }
      TAVORO_TRY(sql_execute(inner.connection,
                             "INSERT OR REPLACE INTO modules(id,enabled,changed_at) VALUES"
                             "('approvals',1,'2024-01-01T00:00:00Z'),"
                             "('extensions',1,'2024-01-01T00:00:00Z')"));
      return sql_execute_batch(inner.connection, rows_sql);
    });
    if (!written) std::abort();
  }
};

}  // namespace tavoro::db
