// Tests only: an engine call that answers from a table instead of the command
// bodies, and remembers every call with how it was made.
#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "changes/step_record.hpp"
#include "core/error.hpp"
#include "core/json.hpp"
#include "db/ai/engine_call.hpp"
#include "db/base/books_context.hpp"

namespace tavoro::db::test_support {

// Answers engine calls from a table and keeps a log of them: a test fills `replies`, hands call()
// to the code under test, then checks `seen` or the shorter methods(), both in call order.
class FakeEngine {
 public:
  struct Seen {
    std::string method;
    std::vector<core::Json> args;
    bool via_assistant = false;
    bool assistant_apply = false;
  };

  // A method without a reply answers null.
  std::map<std::string, core::Result<core::Json>, std::less<>> replies;
  std::vector<Seen> seen;

  AiEngineCall call() {
    // The callable holds a pointer to this object, so the object must outlive it and must not
    // move. Replies added after call() still count, since the table is read at each call.
    return [this](BooksContext& books, std::string_view method,
                  std::span<const core::Json> args) -> core::Result<core::Json> {
      // Logged before the lookup, so a call without a reply is recorded too. The arguments are
      // copied because the span only borrows them.
      seen.push_back(Seen{
          .method = std::string(method),
          .args = std::vector<core::Json>(args.begin(), args.end()),
          .via_assistant =
              books.session_actor && books.session_actor->via.kind == core::ActorViaKind::Assistant,
          .assistant_apply = books.assistant_apply,
      });
      const auto found = replies.find(method);
      return found == replies.end() ? core::Result<core::Json>(nullptr) : found->second;
    };
  }

  std::vector<std::string> methods() const {
    std::vector<std::string> names;
    for (const Seen& call : seen) names.push_back(call.method);
    return names;
  }
};

// The text must be a JSON array, one element per argument.
inline changes::Step step_of(std::string_view method, std::string_view args_text = "[]") {
  const core::Json args = core::parse_json(args_text);
  return changes::Step{std::string(method), std::vector<core::Json>(args.begin(), args.end())};
}

}  // namespace tavoro::db::test_support
