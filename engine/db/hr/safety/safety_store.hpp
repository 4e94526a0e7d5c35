// What the safety writes and reads share: one write transaction that hands back
// the record it read back, the trimmed text stored, and the 32-bit counts of a
// stored row.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "core/enum_words.hpp"
#include "core/error.hpp"
#include "core/result.hpp"
#include "db/base/books_context.hpp"
#include "db/base/store.hpp"
#include "db/base/text_util.hpp"
#include "db/base/write_transaction.hpp"

namespace tavoro::db {

inline constexpr std::string_view kHealthGrant = "hr.sensitive";

inline std::string safety_trimmed(std::string_view text) {
  return std::string(trim_white_space(text));
}

inline bool safety_blank(std::string_view text) {
  return trim_white_space(text).empty();
}

template <std::size_t N>
bool safety_word_known(const std::array<std::string_view, N>& words, std::string_view word) {
  return core::parse_enum_word<std::size_t>(words, word).has_value();
}

// The record's own id when it has one, else a new one from the host.
inline core::Result<std::string> safety_id_or_new(BooksContext& books,
                                                  const std::optional<std::string>& id) {
  if (id) return *id;
  return new_id(books);
}

// A count column of a row; beyond 32 bits the row does not read.
inline core::Result<std::uint32_t> row_count32(const RowMap& row, std::string_view column) {
  const std::int64_t count = TAVORO_TRY(row_int(row, column));
  if (count < 0 || count > std::int64_t{std::numeric_limits<std::uint32_t>::max()})
    return std::unexpected(core::storage_error());
  return static_cast<std::uint32_t>(count);
}

// Each row read into its record; the first row that does not read fails the
// whole list.
template <class Read>
auto safety_records_of(const std::vector<RowMap>& rows, Read read)
    -> core::Result<std::vector<typename std::invoke_result_t<Read, const RowMap&>::value_type>> {
  std::vector<typename std::invoke_result_t<Read, const RowMap&>::value_type> records;
  records.reserve(rows.size());
  for (const RowMap& row : rows) {
    auto record = TAVORO_TRY(read(row));
    records.push_back(std::move(record));
  }
  return records;
}

// True when the query finds a row.
inline core::Result<bool> safety_row_exists(BooksContext& books, std::string_view sql,
                                            SqlParams params) {
  const SqlValue found = TAVORO_TRY(query_scalar(books.connection, sql, std::move(params)));
  return !std::holds_alternative<std::monostate>(found);
}

}  // namespace tavoro::db
