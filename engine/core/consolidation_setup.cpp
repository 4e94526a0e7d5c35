// The rules a group set-up must keep before it is saved, checked in a fixed order
// so the first broken one is the one reported; and the words of the group enums.
#include "core/consolidation.hpp"

#include <array>
#include <cstdint>
#include <set>
#include <utility>

#include "core/enum_words.hpp"
#include "core/result.hpp"
#include "core/unicode_text.hpp"

namespace tavoro::core {
namespace {

// The words stand in the order of the enumerators in the header, and the conversions below get no
// other link between the two. Reorder or extend an enum and its table together.
constexpr std::array<std::string_view, 4> kCashFlowWords{"cash", "operating", "investing",
                                                         "financing"};
constexpr std::array<std::string_view, 4> kPairKindWords{"balances", "trading", "loan", "dividend"};
constexpr std::array<std::string_view, 3> kEliminationKindWords{"intercompany", "investment",
                                                                "non_controlling"};

// Names are limited in code points, references and group codes in bytes, so 120 two-byte letters
// still fit in a name.
constexpr std::size_t kMaxNameCharacters = 120;
constexpr std::size_t kMaxReferenceBytes = 64;
constexpr std::size_t kMaxGroupCodeBytes = 32;

using IdSet = std::set<std::string, std::less<>>;

Status fail(std::string_view message) {
  return std::unexpected(invalid_input(message));
}

// The length of the UTF-8 sequence a lead byte opens; 0 for a byte no sequence
// starts with (continuation bytes, overlong two-byte leads, leads past U+10FFFF).
std::size_t sequence_length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead < 0xC2) return 0;
  if (lead < 0xE0) return 2;
  if (lead < 0xF0) return 3;
  if (lead < 0xF5) return 4;
  return 0;
}

// The code point starting at `at`, which moves past it; nullopt when the bytes are
// not well-formed UTF-8 (overlong forms and surrogates included).
std::optional<char32_t> read_code_point(std::string_view text, std::size_t& at) {
  // The caller must pass a position inside the text. The cast matters because char may be signed,
  // which would make bytes from 0x80 up negative and break the range tests.
  const auto lead = static_cast<unsigned char>(text[at]);
  const std::size_t length = sequence_length(lead);
  // Comparing with the bytes left refuses a sequence cut off by the end of the text before the
  // loop below could read past it.
  if (length == 0 || text.size() - at < length) return std::nullopt;
  // The shift leaves the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for lengths 2, 3 and 4.
  // For E2 82 AC the lead gives 0x2, the next byte makes it 0x82 and the last 0x20AC.
  char32_t value = length == 1 ? lead : (lead & (0x7Fu >> length));
  for (std::size_t i = 1; i < length; ++i) {
    const auto byte = static_cast<unsigned char>(text[at + i]);
    if ((byte & 0xC0u) != 0x80u) return std::nullopt;
    value = (value << 6) | (byte & 0x3Fu);
  }
  // Indexed by sequence length, the smallest value that needs that many bytes. E0 80 80 decodes to
  // 0, below 0x800, and is refused as overlong. F4 90 80 80 gives 0x110000 and fails the upper
  // limit.
  constexpr std::array<char32_t, 5> kLeast{0, 0, 0x80, 0x800, 0x10000};
  if (value < kLeast[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    return std::nullopt;
  }
  at += length;
  return value;
}

// Covers 0x00 to 0x1F, with tab and line breaks, then 0x7F and the range 0x80 to 0x9F.
bool is_control_point(char32_t c) {
  return c <= 0x1F || (c >= 0x7F && c <= 0x9F);
}

// Code points of well-formed UTF-8 without control characters, else nullopt.
std::optional<std::size_t> printable_length(std::string_view text) {
  std::size_t count = 0;
  // The loop header only counts; read_code_point moves the position, and a failed read returns at
  // once, so the loop cannot stall. Empty text gives 0, which differs from nullopt.
  for (std::size_t at = 0; at < text.size(); ++count) {
    const auto point = read_code_point(text, at);
    if (!point || is_control_point(*point)) return std::nullopt;
  }
  return count;
}

bool valid_name(std::string_view text) {
  // The untrimmed text is checked first, so a control character at either end is refused even
  // where trimming would remove it. The length is then taken without the outer blanks, and a name
  // of blanks alone fails the minimum of 1.
  if (!printable_length(text)) return false;
  const auto length = printable_length(trim_ascii_blanks(text));
  return length && *length >= 1 && *length <= kMaxNameCharacters;
}

// Only ASCII letters, digits, "-" and "_" pass, so bytes and characters are the same count here.
bool valid_reference(std::string_view text) {
  if (text.empty() || text.size() > kMaxReferenceBytes) return false;
  for (const char c : text) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                    c == '-' || c == '_';
    if (!ok) return false;
  }
  return true;
}

// Tests the form alone, three capital ASCII letters; it does not look the code up in a currency
// list.
bool valid_currency(std::string_view text) {
  if (text.size() != 3) return false;
  for (const char c : text) {
    if (c < 'A' || c > 'Z') return false;
  }
  return true;
}

// "~" is kept for the built-in codes, so a chart code can never collide with one. Blanks around
// the code count towards the 32 bytes, because only the emptiness test trims.
bool valid_group_code(std::string_view code) {
  return !trim_ascii_blanks(code).empty() && code.size() <= kMaxGroupCodeBytes &&
         code.find('~') == std::string_view::npos && printable_length(code);
}

// Income and expense accounts fit only the operating section, and cash takes assets alone. The
// return after the switch is reached only by a value outside the enumerators.
bool section_allowed(AccountType type, CashFlowSection section) {
  switch (section) {
    case CashFlowSection::Cash:
      return type == AccountType::Asset;
    case CashFlowSection::Operating:
      return true;
    case CashFlowSection::Investing:
    case CashFlowSection::Financing:
      return type == AccountType::Asset || type == AccountType::Liability ||
             type == AccountType::Equity;
  }
  return false;
}

// What later rules look names up in; built once the entities and accounts passed.
struct SetupIndex {
  IdSet entity_ids;
  IdSet codes;
};

SetupIndex index_setup(const GroupSetup& setup) {
  SetupIndex index;
  for (const auto& entity : setup.entities) index.entity_ids.insert(entity.id);
  for (const auto& account : setup.accounts) index.codes.insert(account.code);
  return index;
}

Status check_parent(const GroupEntity& parent, std::string_view group_currency) {
  // Ownership starts at 0 in GroupEntity, so the parent's 10,000 has to be set explicitly. Links
  // and pre-acquisition earnings describe a holding in a company, which the parent entry does not
  // have.
  if (parent.ownership_bps != kWholeOwnershipBps || parent.book ||
      !parent.investment_account_ids.empty() || !parent.capital_account_ids.empty() ||
      parent.pre_acquisition_earnings != 0) {
    return fail("The parent company is the business holding this setup");
  }
  if (parent.currency != group_currency) {
    return fail("Group figures are in the parent company's currency");
  }
  return {};
}

Status check_subsidiary(const GroupEntity& entity,
                        std::set<std::pair<std::string, std::string>>& books) {
  // The share is in hundredths of a percent: 1 is 0.01%, 10,000 is 100%.
  if (entity.ownership_bps < 1 || entity.ownership_bps > kWholeOwnershipBps) {
    return fail("Enter the share of " + entity.name + " the parent owns, above 0% and up to 100%");
  }
  const auto& book = entity.book;
  // The set is shared by the calls for all subsidiaries, and its insertion comes last so that only
  // a well-formed book is recorded. One id under "device" and under "cloud" counts as two books;
  // the same mode and id twice is refused.
  const bool valid_book = book && (book->mode == "device" || book->mode == "cloud") &&
                          valid_reference(book->id) && books.emplace(book->mode, book->id).second;
  if (!valid_book) return fail("Choose the books of " + entity.name);
  return {};
}

Status check_entities(const GroupSetup& setup) {
  IdSet ids;
  std::set<std::pair<std::string, std::string>> books;
  for (std::size_t i = 0; i < setup.entities.size(); ++i) {
    const GroupEntity& entity = setup.entities[i];
    if (!valid_reference(entity.id) || !ids.insert(entity.id).second) {
      return fail("Each company in the group needs its own reference");
    }
    // The name is checked before the currency and ownership rules because their messages quote it.
    if (!valid_name(entity.name)) return fail("Enter each company's name");
    if (!valid_currency(entity.currency)) return fail("Choose the currency of " + entity.name);
    TAVORO_TRY(check_input_size(entity.investment_account_ids.size(), kMaxEntityAccountLinks));
    TAVORO_TRY(check_input_size(entity.capital_account_ids.size(), kMaxEntityAccountLinks));
    // Position alone makes an entry the parent, so moving another company to the front changes
    // which rules both must meet.
    TAVORO_TRY(i == 0 ? check_parent(entity, setup.currency) : check_subsidiary(entity, books));
  }
  return {};
}

Status check_group_accounts(const std::vector<GroupAccount>& accounts) {
  IdSet codes;
  for (const auto& account : accounts) {
    // Codes are compared byte by byte, so "A1" and "a1" are two accounts. As the code has passed
    // here, the section message below can quote it.
    if (!valid_group_code(account.code) || !codes.insert(account.code).second) {
      return fail("Each group account needs its own code");
    }
    if (!valid_name(account.name)) return fail("Enter each group account's name");
    if (!section_allowed(account.type, account.cash_flow)) {
      return fail("Check the cash flow section of group account " + account.code);
    }
  }
  return {};
}

Status check_known_code(const SetupIndex& index, std::string_view code) {
  if (index.codes.contains(code)) return {};
  return fail("Group account " + std::string(code) + " is not in the group chart");
}

Status check_mappings(const GroupSetup& setup, const SetupIndex& index) {
  std::set<std::pair<std::string, std::string>> mapped;
  for (const auto& mapping : setup.mappings) {
    if (!index.entity_ids.contains(mapping.entity_id)) {
      return fail("A mapping names a company outside the group");
    }
    TAVORO_TRY(check_known_code(index, mapping.group_code));
    // Uniqueness is per company and account: two companies may use the same account id, and many
    // accounts may share a group code.
    if (!mapped.emplace(mapping.entity_id, mapping.account_id).second) {
      return fail("An account is mapped twice");
    }
  }
  return {};
}

// Runs for each side on its own; rules that compare the two sides stay in check_pairs.
Status check_pair_side(const SetupIndex& index, const IntercompanyPair& pair,
                       const PairSide& side) {
  if (!index.entity_ids.contains(side.entity_id)) {
    return fail(pair.name + " names a company outside the group");
  }
  if (side.account_ids.empty() || side.account_ids.size() > kMaxEntityAccountLinks) {
    return fail("Choose the accounts on both sides of " + pair.name);
  }
  return {};
}

Status check_pairs(const GroupSetup& setup, const SetupIndex& index) {
  IdSet ids;
  for (const auto& pair : setup.pairs) {
    if (!valid_reference(pair.id) || !ids.insert(pair.id).second) {
      return fail("Each intercompany pair needs its own reference");
    }
    if (!valid_name(pair.name)) return fail("Name each intercompany pair");
    TAVORO_TRY(check_pair_side(index, pair, pair.a));
    TAVORO_TRY(check_pair_side(index, pair, pair.b));
    if (pair.a.entity_id == pair.b.entity_id)
      return fail(pair.name + " needs two different companies");
    // Side a is the receiver of a dividend, so it must be the first entity. Calling front() relies
    // on check_group_setup having refused an empty company list.
    if (pair.kind == PairKind::Dividend && pair.a.entity_id != setup.entities.front().id) {
      return fail("In " + pair.name + ", the parent company receives the dividend");
    }
    // Without a difference code the pair passes; a given one must be in the chart, so a built-in
    // "~" code is refused here.
    if (pair.difference_code) TAVORO_TRY(check_known_code(index, *pair.difference_code));
  }
  return {};
}

}  // namespace

std::string_view cash_flow_section_word(CashFlowSection section) {
  return enum_word(kCashFlowWords, section);
}

std::optional<CashFlowSection> parse_cash_flow_section(std::string_view word) {
  return parse_enum_word<CashFlowSection>(kCashFlowWords, word);
}

std::string_view pair_kind_word(PairKind kind) {
  return enum_word(kPairKindWords, kind);
}

std::optional<PairKind> parse_pair_kind(std::string_view word) {
  return parse_enum_word<PairKind>(kPairKindWords, word);
}

std::string_view elimination_kind_word(EliminationKind kind) {
  return enum_word(kEliminationKindWords, kind);
}

Status check_group_setup(const GroupSetup& setup) {
  if (!valid_name(setup.name)) return fail("Enter a group name");
  if (!valid_currency(setup.currency)) return fail("Choose the group currency");
  if (setup.entities.empty()) return fail("Add the parent company");
  // The list sizes are checked before the loops that walk these lists and fill sets from them.
  TAVORO_TRY(check_input_size(setup.accounts.size(), kMaxGroupAccounts));
  TAVORO_TRY(check_input_size(setup.mappings.size(), kMaxGroupMappings));
  TAVORO_TRY(check_input_size(setup.pairs.size(), kMaxGroupPairs));
  TAVORO_TRY(check_entities(setup));
  TAVORO_TRY(check_group_accounts(setup.accounts));
  // Built only after companies and accounts have passed, so ids and codes are known to be unique
  // and well formed. Mappings and pairs both rely on it, and moving them earlier would also change
  // which broken rule is reported first.
  const SetupIndex index = index_setup(setup);
  TAVORO_TRY(check_mappings(setup, index));
  return check_pairs(setup, index);
}

}  // namespace tavoro::core
