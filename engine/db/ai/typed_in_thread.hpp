// What the person has typed in the thread a tool call belongs to, handed by the
// interface with each call the assistant makes (never by the assistant, whose
// calls are only ever nested inside the interface's). A hidden name the person
// wrote there is theirs to search and resolve by.
#pragma once

#include <span>
#include <string>
#include <utility>
#include <vector>

#include "db/base/books_context.hpp"

namespace tavoro::db {

struct TypedInThread {
  std::vector<std::string> messages;
};

// None outside a tool call.
inline std::span<const std::string> typed_in_thread(const BooksContext& books) {
  const TypedInThread* typed = books.find_state<TypedInThread>();
  if (typed == nullptr) return {};
  return typed->messages;
}

// The messages for one tool call; the ones before it are back after it.
class TypedInThreadScope {
 public:
  TypedInThreadScope(BooksContext& books, std::vector<std::string> messages)
      : typed_(books.state<TypedInThread>()), before_(std::move(typed_.messages)) {
    typed_.messages = std::move(messages);
  }
  TypedInThreadScope(const TypedInThreadScope&) = delete;
  TypedInThreadScope& operator=(const TypedInThreadScope&) = delete;
  ~TypedInThreadScope() { typed_.messages = std::move(before_); }

 private:
  TypedInThread& typed_;
  std::vector<std::string> before_;
};

}  // namespace tavoro::db
