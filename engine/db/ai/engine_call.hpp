// How the assistant's planner, preview and step runner call engine methods: the
// way a person's request does, through the entry's dispatcher, nested in the
// caller's request. The assistant's domain sits below every domain it reads and
// changes, so the entry hands the call in when it binds the assistant's methods
// that plan or run steps.
#pragma once

#include <functional>
#include <span>
#include <string_view>

#include "core/error.hpp"
#include "core/json.hpp"
#include "db/base/books_context.hpp"

namespace tavoro::db {

using AiEngineCall = std::function<core::Result<core::Json>(
    BooksContext& books, std::string_view method, std::span<const core::Json> args)>;

// The two roads into the engine. `call` takes a plan's steps and the person's
// reads through the assistant's gate; `context_reads` answers the book
// context's supporting reads (the company, the business profile, the module
// switches), which the gate does not serve, so that planning, previewing,
// applying and undoing read the book and today alike whoever asks.
struct AiEngineCalls {
  AiEngineCall call;
  AiEngineCall context_reads;
};

// The module switch check of the books (MODULE_OFF naming the module found
// off); the entry hands it in with the engine call, as the books domain owns
// the switches.
using AiModuleCheck = std::function<core::Status(BooksContext& books, std::string_view module)>;

}  // namespace tavoro::db
