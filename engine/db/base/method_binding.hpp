// What a domain hands the entry for each method it serves: the name and the
// body that answers it. Each domain keeps one table of these rows; the entry's
// command groups look a called name up among them in their fixed order.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "core/error.hpp"
#include "core/json.hpp"

namespace tavoro::db {

struct BooksContext;

// A command body: the reply, or the engine error that ends the call. Bodies that
// serve several names read which one they were called for.
using MethodBody = core::Result<core::Json> (*)(BooksContext& books, std::string_view method,
                                                std::span<const core::Json> args);

struct MethodBinding {
  std::string_view name;
  MethodBody body = nullptr;
};

// The rows one file of a domain serves; a domain hands the entry the list of
// its files' tables.
using BindingTable = std::span<const MethodBinding>;

// The methods the base serves itself: the book's meta settings and the audit log.
std::span<const BindingTable> base_bindings();

// The value at a position of the argument list; a position beyond the end reads
// as JSON null.
const core::Json& argument_at(std::span<const core::Json> args, std::size_t position);

}  // namespace tavoro::db
