// Who the user is for the assistant, the user's assistant preferences, and the
// aliases under which the user's customers, suppliers and employees are shown
// to the remote assistant. Aliases are per user and, once stored, never change.
#pragma once

#include <array>
#include <cstdint>
#include <span>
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
  std::vector<std::string> auto_apply;
  AiMode mode = AiMode::Auto;
  bool notice_seen = false;
  bool share_names = false;

  bool operator==(const AiPrefs&) const = default;
};

constexpr auto record_fields(core::RecordTag<AiPrefs>) {
  return core::list_fields(core::member<&AiPrefs::auto_apply, core::as_text_list>("autoApply"),
                           core::member<&AiPrefs::mode, core::as_word<AiMode, kAiModeWords>>(
                               "mode", core::Presence::Optional),
                           core::member<&AiPrefs::notice_seen, core::as_bool>("noticeSeen"),
                           core::member<&AiPrefs::share_names, core::as_bool>("shareNames"));
}

struct AiAlias {
  std::string kind;
  std::string real_id;
  std::string alias;

  bool operator==(const AiAlias&) const = default;
};

// The signed-in person's id, or "device-owner"; an id the assistant's text
// check refuses is INVALID_INPUT.
core::Result<std::string> ai_user_id(const BooksContext& books);

// The user's stored preferences, or the defaults without a row; a stored
// record that does not read is STORAGE_ERROR.
core::Result<AiPrefs> load_ai_prefs(BooksContext& books);

// "Employee", "Contact" or "Record", a blank, and the first ten hexadecimal
// digits of SHA-256 over "<user>:<kind>:<record id>".
std::string generated_alias(std::string_view user_id, std::string_view kind,
                            std::string_view record_id);

// The name itself when the user shares names; else the stored alias, or a
// generated one stored now in its own write.
core::Result<std::string> alias_for_record(BooksContext& books, std::string_view kind,
                                           std::string_view record_id, std::string_view name);

// Stores the entries the user has no alias for yet (kind, id and alias within
// 64, 256 and 100 bytes, at most 10,000 at once) in one write, and answers the
// user's whole list; an alias another record of the kind holds fails the save.
core::Result<std::vector<AiAlias>> save_ai_aliases(BooksContext& books,
                                                   std::span<const AiAlias> entries);

// The user's aliases by kind, then alias.
core::Result<std::vector<AiAlias>> list_ai_aliases(BooksContext& books);

}  // namespace tavoro::db
