// Who the assistant acts for in a book, and that person's assistant preferences
// (ai_prefs, one row per person; no row means the defaults).
#pragma once

#include <string>
#include <vector>

#include "core/arg_record.hpp"
#include "core/error.hpp"
#include "db/ai/modes.hpp"
#include "db/base/books_context.hpp"

namespace tavoro::db {

// The signed-in person's id, or "device-owner" with nobody signed in; an id
// the assistant's text limit refuses is INVALID_INPUT.
core::Result<std::string> ai_actor_id(const BooksContext& books);

struct AiPrefs {
  std::vector<std::string> auto_apply;  // kinds of change applied without asking
  AiMode mode = AiMode::Auto;
  bool notice_seen = false;
  bool share_names = false;  // true: the assistant sees names, not aliases

  bool operator==(const AiPrefs&) const = default;
};

constexpr auto record_fields(core::RecordTag<AiPrefs>) {
  return core::fields(core::member<&AiPrefs::auto_apply, core::as_text_list>("autoApply"),
                      core::member<&AiPrefs::mode, core::as_word<AiMode, kAiModeWords>>(
                          "mode", core::Presence::Optional),
                      core::member<&AiPrefs::notice_seen, core::as_bool>("noticeSeen"),
                      core::member<&AiPrefs::share_names, core::as_bool>("shareNames"));
}

// The acting person's preferences; a stored record that no longer reads is
// STORAGE_ERROR.
core::Result<AiPrefs> load_ai_prefs(BooksContext& books);

}  // namespace tavoro::db
