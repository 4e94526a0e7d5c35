// Company set-up: turns an empty book into a working one in one write (the
// company record, the chart from a template, the template's rules, the default
// account of each role and the book's lineage id). A book accepts it once.
#pragma once

#include <span>
#include <string_view>

#include "core/error.hpp"
#include "core/json.hpp"
#include "db/base/books_context.hpp"
#include "db/base/method_binding.hpp"
#include "db/books/company/company.hpp"

namespace tavoro::db {

inline constexpr std::string_view kLineageMetaKey = "rewards.lineage";

// The whole set-up from its argument; the company as stored (lockDate null).
// Everything is checked before the write except parent codes and rule labels;
// any failure leaves the book as it was.
core::Result<Company> setup_company(BooksContext& books, const core::Json& argument);

// The methods of this file and their bodies.
BindingTable company_setup_bindings();

}  // namespace tavoro::db
