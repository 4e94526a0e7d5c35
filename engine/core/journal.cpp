/*
 * Checks a journal draft against the books, seals it into a hash chain and builds the draft that
 * reverses a sealed entry. check_journal_entry tests the posting rules, while check_journal_seal
 * tests sizes and seal metadata and computes the hash; neither calls the other. The hash covers
 * the previous entry's hash, a colon and the entry's canonical JSON, so changing an earlier entry
 * breaks the link to those after it. EntryTextWriter writes that JSON directly, and
 * journal_entry_json builds the same members as a JSON value; the two must change together.
 */
#include "core/journal.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>
#include <string_view>
#include <unordered_map>
#include <utility>

#include <nlohmann/json.hpp>

#include "core/canonical_json.hpp"
#include "core/optional_json.hpp"
#include "core/result.hpp"
#include "core/sha256.hpp"

namespace tavoro::core {
namespace {

constexpr std::uint64_t kMaxMemoBytes = 1'048'576;
constexpr std::uint64_t kMaxEntryLines = 100'000;
constexpr std::size_t kPrevHashChars = 64;
constexpr std::size_t kMaxCreatedAtBytes = 64;
constexpr std::string_view kInvalidSealMetadata = "Invalid journal seal metadata";
constexpr std::string_view kReversalMemoPrefix = "Reversal of: ";

using AccountIndex = std::unordered_map<std::string_view, const PostingAccount*>;

// Both entry points call this before any work that grows with the input. The line limit is also
// what the 128-bit total in check_journal_entry rests on.
Status check_entry_size(const JournalDraft& draft) {
  TAVORO_TRY(check_input_size(draft.memo.size(), kMaxMemoBytes));
  return check_input_size(draft.lines.size(), kMaxEntryLines);
}

std::string wide_decimal(Wide value) {
  using Unsigned = unsigned __int128;
  // The magnitude is taken in unsigned arithmetic, since the lowest 128-bit value has no positive
  // counterpart.
  const bool negative = value < 0;
  Unsigned magnitude =
      negative ? Unsigned{0} - static_cast<Unsigned>(value) : static_cast<Unsigned>(value);
  std::string text;
  // The body runs once even for 0, which gives "0". Digits come out lowest first: -120 is
  // collected as "021-" and then reversed.
  do {
    text.push_back(static_cast<char>('0' + static_cast<int>(magnitude % 10)));
    magnitude /= 10;
  } while (magnitude != 0);
  if (negative) text.push_back('-');
  std::ranges::reverse(text);
  return text;
}

// A first account wins over a later one with the same id.
AccountIndex index_accounts(const std::vector<PostingAccount>& accounts) {
  // The keys are views of the accounts' ids and the values point at the accounts, so the index is
  // usable only while that vector lives unchanged.
  AccountIndex index;
  index.reserve(accounts.size());
  for (const PostingAccount& account : accounts) index.emplace(account.id, &account);
  return index;
}

// The order of the tests decides which error a line with several faults reports: zero amount,
// unknown account, archived account, then memo size.
Status check_line(const JournalLine& line, const AccountIndex& accounts) {
  if (line.amount == 0) {
    return std::unexpected(invalid_amount("Line amount must be a non-zero integer, got " +
                                          std::to_string(line.amount)));
  }
  const auto found = accounts.find(line.account_id);
  if (found == accounts.end()) {
    return std::unexpected(unknown_account("Unknown account " + line.account_id));
  }
  if (found->second->archived) {
    return std::unexpected(archived_account("Account " + found->second->code + " is archived"));
  }
  if (line.memo) TAVORO_TRY(check_input_size(line.memo->size(), kMaxMemoBytes));
  return {};
}

bool is_hex_digit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Sequence 0 is refused, and prev_hash may use hex digits of either case. created_at is held to a
// length only; its form is not checked.
bool is_valid_seal_metadata(const SealMetadata& meta) {
  return meta.seq != 0 && meta.prev_hash.size() == kPrevHashChars &&
         std::ranges::all_of(meta.prev_hash, is_hex_digit) &&
         meta.created_at.size() <= kMaxCreatedAtBytes;
}

// An object of `member_count` members built by add_member; this avoids the
// nested temporaries of nlohmann's initializer lists, which dominated sealing.
Json object_of(std::size_t member_count) {
  Json object = Json::object();
  object.get_ref<Json::object_t&>().reserve(member_count);
  return object;
}

void add_member(Json& object, std::string_view name, Json value) {
  object.get_ref<Json::object_t&>().emplace(name, std::move(value));
}

Json line_json(const JournalLine& line) {
  Json object = object_of(5);
  add_member(object, "accountId", line.account_id);
  add_member(object, "amount", line.amount);
  add_member(object, "memo", core::optional_json(line.memo));
  add_member(object, "contactId", core::optional_json(line.contact_id));
  add_member(object, "dims", serialize_dims(line.dims));
  return object;
}

// The canonical text of journal_entry_json written straight from the records,
// with the canonical writer's string and integer forms and limits: sealing and
// the chain check hash every entry, and building the JSON first cost several
// times the digest. Members go in canonical (UTF-16) order, fixed by hand
// since the names are fixed.
class EntryTextWriter {
 public:
  // The writer appends to a text that may already hold something. start_ marks where the entry
  // begins, so the size limit counts the entry's own bytes and not the hash put before it.
  explicit EntryTextWriter(std::string& out) : out_(out), start_(out.size()) {}

  // The order of these calls is part of the hash: moving, renaming or adding a member changes the
  // digest of entries already sealed. A new member has to go at its sorted place, as "source"
  // stands before "sourceRef", and into journal_entry_json too.
  Status write(const JournalDraft& draft, const SealMetadata& meta) {
    TAVORO_TRY(member("{\"claimId\":", meta.claim_id));
    TAVORO_TRY(member(",\"createdAt\":", meta.created_at));
    TAVORO_TRY(nullable_member(",\"createdById\":", meta.created_by_id));
    TAVORO_TRY(nullable_member(",\"createdByName\":", meta.created_by_name));
    TAVORO_TRY(member(",\"date\":", draft.date));
    TAVORO_TRY(member(",\"id\":", meta.id));
    TAVORO_TRY(lines(draft.lines));
    TAVORO_TRY(member(",\"memo\":", draft.memo));
    TAVORO_TRY(member(",\"prevHash\":", meta.prev_hash));
    TAVORO_TRY(nullable_member(",\"reversesId\":", draft.reverses_id));
    out_ += ",\"seq\":";
    append_integer(meta.seq);
    TAVORO_TRY(member(",\"source\":", entry_source_word(draft.source)));
    TAVORO_TRY(nullable_member(",\"sourceRef\":", draft.source_ref));
    out_.push_back('}');
    return fits(0);
  }

 private:
  Status lines(std::span<const JournalLine> lines) {
    if (lines.size() > kMaxCanonicalItems) return std::unexpected(invalid_input(kInputTooLarge));
    out_ += ",\"lines\":[";
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (i > 0) out_.push_back(',');
      TAVORO_TRY(line(lines[i]));
    }
    out_.push_back(']');
    return fits(0);
  }

  Status line(const JournalLine& line) {
    TAVORO_TRY(member("{\"accountId\":", line.account_id));
    out_ += ",\"amount\":";
    append_integer(line.amount);
    TAVORO_TRY(nullable_member(",\"contactId\":", line.contact_id));
    // An unset dimension is left out, unlike an unset contactId or memo, which is written as null.
    // With only a project set to "X" the result is {"project":"X"}, and with none it is {}. The
    // separator stays empty until a first member is written, so no comma leads.
    out_ += ",\"dims\":{";
    const char* separator = "";
    for (const auto& [name, value] : {std::pair{"\"branch\":", &line.dims.branch},
                                      std::pair{"\"department\":", &line.dims.department},
                                      std::pair{"\"project\":", &line.dims.project}}) {
      if (!*value) continue;
      out_ += separator;
      TAVORO_TRY(member(name, **value));
      separator = ",";
    }
    out_.push_back('}');
    TAVORO_TRY(nullable_member(",\"memo\":", line.memo));
    out_.push_back('}');
    return fits(0);
  }

  Status nullable_member(std::string_view name, const std::optional<std::string>& value) {
    if (value) return member(name, *value);
    out_ += name;
    out_ += "null";
    return fits(0);
  }

  Status member(std::string_view name, std::string_view value) {
    out_ += name;
    // The two extra bytes are the quotes. Testing before the append keeps an oversized value from
    // being copied; the test after it is needed as well, because escaping can lengthen the text: a
    // quotation mark takes two bytes.
    TAVORO_TRY(fits(value.size() + 2));
    if (!append_canonical_string(value, out_)) {
      return std::unexpected(invalid_input("Cannot encode this value as JSON"));
    }
    return fits(0);
  }

  template <class Integer>
  void append_integer(Integer value) {
    // A 64-bit integer needs at most 20 characters, sign included, so to_chars has room here and
    // its error code is not read.
    std::array<char, 24> digits{};
    const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr;
    out_.append(digits.data(), end);
  }

  Status fits(std::size_t more_bytes) const {
    if (out_.size() - start_ + more_bytes <= kMaxCanonicalBytes) return {};
    return std::unexpected(invalid_input(kInputTooLarge));
  }

  std::string& out_;
  std::size_t start_;
};

}  // namespace

Status check_journal_entry(const JournalDraft& draft, const PostingContext& context) {
  TAVORO_TRY(check_entry_size(draft));
  // The lock date itself is locked: with 2024-03-31, that day is refused and 2024-04-01 passes.
  // The dates are compared as text, which follows the calendar only for zero-padded YYYY-MM-DD;
  // the form is not checked here.
  if (context.lock_date && draft.date <= *context.lock_date) {
    return std::unexpected(period_locked("Books are locked up to " + *context.lock_date));
  }
  if (draft.lines.size() < 2) {
    return std::unexpected(too_few_lines("An entry needs at least two lines"));
  }
  const AccountIndex accounts = index_accounts(context.accounts);
  // At most 100,000 lines of 64-bit amounts: the 128-bit total cannot overflow.
  Wide total = 0;
  // The first bad line ends the check, so an imbalance is reported only when the lines pass on
  // their own. Amounts of 500 and -300 leave 200, reported as "differ by 200".
  for (const JournalLine& line : draft.lines) {
    TAVORO_TRY(check_line(line, accounts));
    total += line.amount;
  }
  if (total != 0) {
    return std::unexpected(unbalanced("Debits and credits differ by " + wide_decimal(total)));
  }
  return {};
}

Result<SealedEntry> check_journal_seal(JournalDraft draft, SealMetadata meta) {
  TAVORO_TRY(check_entry_size(draft));
  if (!is_valid_seal_metadata(meta)) return std::unexpected(invalid_input(kInvalidSealMetadata));
  // The hash has to be computed before the moves below, which empty the draft and the metadata it
  // reads.
  std::string hash = TAVORO_TRY(journal_entry_hash(draft, meta));
  return SealedEntry{std::move(draft), std::move(meta), std::move(hash)};
}

// Members are added in reading order here, not in canonical order, so dumping this value as it
// stands does not give the hashed text.
Json journal_entry_json(const JournalDraft& draft, const SealMetadata& meta) {
  Json lines = Json::array();
  lines.get_ref<Json::array_t&>().reserve(draft.lines.size());
  for (const JournalLine& line : draft.lines) lines.push_back(line_json(line));
  // Thirteen is the number of members added below; it only reserves room.
  Json entry = object_of(13);
  add_member(entry, "id", meta.id);
  add_member(entry, "seq", meta.seq);
  add_member(entry, "date", draft.date);
  add_member(entry, "memo", draft.memo);
  add_member(entry, "source", entry_source_word(draft.source));
  add_member(entry, "sourceRef", core::optional_json(draft.source_ref));
  add_member(entry, "reversesId", core::optional_json(draft.reverses_id));
  add_member(entry, "claimId", meta.claim_id);
  add_member(entry, "createdAt", meta.created_at);
  add_member(entry, "createdById", core::optional_json(meta.created_by_id));
  add_member(entry, "createdByName", core::optional_json(meta.created_by_name));
  add_member(entry, "prevHash", meta.prev_hash);
  add_member(entry, "lines", std::move(lines));
  return entry;
}

namespace {

// One text, hashed in one pass: prevHash, ":", then the canonical entry.
Result<Sha256Digest> entry_digest(const JournalDraft& draft, const SealMetadata& meta,
                                  std::string& text) {
  constexpr std::size_t kBytesPerLineGuess = 160;
  // The text is cleared before the records are read, so it must not be a string that the draft or
  // the metadata holds.
  text.clear();
  // The size is a guess to save reallocations; a longer entry still grows the text.
  text.reserve(meta.prev_hash.size() + draft.memo.size() + 512 +
               draft.lines.size() * kBytesPerLineGuess);
  text = meta.prev_hash;
  text.push_back(':');
  // The writer is made only after the hash and colon are in place, so its start lies behind them.
  TAVORO_TRY(EntryTextWriter(text).write(draft, meta));
  return sha256(text);
}

}  // namespace

Result<std::string> journal_entry_hash(const JournalDraft& draft, const SealMetadata& meta) {
  std::string text;
  const Sha256Digest digest = TAVORO_TRY(entry_digest(draft, meta, text));
  return to_hex_lower(digest);
}

// Gives false both for a different hash and for an entry that cannot be written, for example one
// over the size limit. Only lower-case digits match: byte 0xAB needs "ab". The caller's scratch
// text lets a walk over many entries reuse one buffer, and hash must not be a view into it.
bool journal_entry_hash_is(const JournalDraft& draft, const SealMetadata& meta,
                           std::string_view hash, std::string& scratch) {
  static constexpr std::string_view kDigits = "0123456789abcdef";
  const Result<Sha256Digest> digest = entry_digest(draft, meta, scratch);
  // The length test comes first because the loop reads two characters for each digest byte.
  if (!digest || hash.size() != digest->size() * 2) return false;
  for (std::size_t i = 0; i < digest->size(); ++i) {
    const std::uint8_t byte = (*digest)[i];
    if (hash[2 * i] != kDigits[byte >> 4] || hash[2 * i + 1] != kDigits[byte & 0x0f]) return false;
  }
  return true;
}

Result<JournalDraft> reversal_entry(const SealedEntry& entry, std::string reversal_date,
                                    std::optional<std::string> memo) {
  // A memo that is given replaces the default even when it is empty. The default puts the prefix
  // before the old memo, so reversing a reversal repeats it. The result is a plain draft: lock
  // date and archived accounts are not looked at here.
  JournalDraft reversal{
      .date = std::move(reversal_date),
      .memo = memo ? std::move(*memo) : std::string(kReversalMemoPrefix) + entry.draft.memo,
      .source = EntrySource::Reversal,
      .source_ref = entry.draft.source_ref,
      .reverses_id = entry.meta.id,
      .lines = clone_entry_lines(entry.draft.lines),
  };
  for (JournalLine& line : reversal.lines) {
    // The lowest amount has no positive counterpart, and negating it would overflow.
    if (line.amount == std::numeric_limits<Amount>::min()) return std::unexpected(unsafe_amount());
    // Turning each sign keeps the balance: 500 and -500 become -500 and 500.
    line.amount = -line.amount;
  }
  return reversal;
}

// The lines are copied, so the sign change in reversal_entry leaves the sealed entry as it was
// hashed.
std::vector<JournalLine> clone_entry_lines(std::span<const JournalLine> lines) {
  return {lines.begin(), lines.end()};
}

}  // namespace tavoro::core
