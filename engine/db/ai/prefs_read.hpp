// A person's assistant preferences as the alias rule reads them (ai_prefs, one
// row per person; no row means the defaults). Only the read: the settings
// commands own the saves.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/arg_record.hpp"
#include "core/error.hpp"
#include "db/base/books_context.hpp"

namespace tavoro::db {

enum class AiMode : std::uint8_t { Ask, Auto, Autonomous };
inline constexpr std::array<std::string_view, 3> kAiModeWords{"ask", "auto", "autonomous"};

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

// The acting person's preferences; a stored record that no longer reads (an
// unknown key, a missing one, a mode outside the three) is STORAGE_ERROR.
core::Result<AiPrefs> load_ai_prefs(BooksContext& books);

}  // namespace tavoro::db
