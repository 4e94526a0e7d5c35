// Freezing a signed reconciliation's items and writing its header.
#include "db/bank/reconciliation/signed_snapshot.hpp"

#include <algorithm>
#include <limits>
#include <nlohmann/json.hpp>

#include "core/dates.hpp"
#include "core/identifier.hpp"
#include "core/money.hpp"
#include "core/recon_json.hpp"
#include "core/result.hpp"
#include "core/sha256.hpp"
#include "core/stable_id.hpp"
#include "core/strict_json.hpp"
#include "db/base/store.hpp"
#include "db/base/write_transaction.hpp"

namespace tavoro::db {
namespace {

// The most item rows written between two calls to begin_sync_txn in freeze_snapshot. With 4,500
// items the calls come at positions 0, 2,000 and 4,000, and once more after the last row.
constexpr std::int64_t kSnapshotSyncGroup = 2'000;

// A writer of one object in declared member order.
class DeclaredObject {
 public:
  // Writes the opening brace into the caller's string at once, so an object can be started in the
  // middle of longer text. Nothing closes it automatically: the caller must call close() after the
  // last member.
  explicit DeclaredObject(std::string& out) : out_(out) { out_ += '{'; }

  // On failure the string may already hold the name and part of the value, so the caller has to
  // drop the text and not go on with it.
  core::Status text(std::string_view name, std::string_view value) {
    TAVORO_TRY(name_of(name));
    if (!core::append_recon_json_string(value, out_)) {
      return std::unexpected(core::storage_error());
    }
    return {};
  }
  // Writes null for an empty value instead of leaving the member out, so the set of members does
  // not depend on the data.
  core::Status optional_text(std::string_view name, const std::optional<std::string>& value) {
    if (value) return text(name, *value);
    return raw(name, "null");
  }
  core::Status number(std::string_view name, std::int64_t value) {
    return raw(name, std::to_string(value));
  }
  core::Status boolean(std::string_view name, bool value) {
    return raw(name, value ? "true" : "false");
  }
  // The json is copied in without escaping or checking, so it must already be one complete JSON
  // value. A nested object is therefore built in its own string first and passed in here.
  core::Status raw(std::string_view name, std::string_view json) {
    TAVORO_TRY(name_of(name));
    out_ += json;
    return {};
  }
  void close() { out_ += '}'; }

 private:
  // Puts a comma before every member but the first, then the escaped name and a colon. Writing
  // number "seq" 3 and then text "hash" "ab" gives {"seq":3,"hash":"ab"} once closed.
  core::Status name_of(std::string_view name) {
    if (!first_) out_ += ',';
    first_ = false;
    if (!core::append_recon_json_string(name, out_)) return std::unexpected(core::storage_error());
    out_ += ':';
    return {};
  }

  // A reference to the caller's string, which must outlive the writer. Text added by others
  // between two members would end up inside the object.
  std::string& out_;
  bool first_ = true;
};

// Used for the items of a record and for the text that is hashed. The names, order and format of
// the members are thus part of the hash: changing one here would give existing items a different
// hash from the one they were signed with.
core::Status append_item_text(const ReconItem& item, std::string& out) {
  DeclaredObject object(out);
  TAVORO_TRY(object.text("id", item.id));
  // The enum value is the index into the word table, so the two must keep the same order.
  TAVORO_TRY(object.text("side", kReconSideWords[static_cast<std::size_t>(item.side)]));
  TAVORO_TRY(object.text("date", item.date));
  TAVORO_TRY(object.text("description", item.description));
  TAVORO_TRY(object.number("amount", item.amount));
  TAVORO_TRY(object.number("ageDays", item.age_days));
  TAVORO_TRY(object.boolean("cleared", item.cleared));
  TAVORO_TRY(object.boolean("linked", item.linked));
  object.close();
  return {};
}

// Gives one object with a member per device, in the order of the map, such as
// {"dev":{"seq":3,"hash":"ab"}}. The device id is written as a member name and so is escaped too.
// Without devices the result is {}.
core::Result<std::string> heads_text(const ChainHeads& heads) {
  std::string out;
  DeclaredObject object(out);
  for (const auto& [device, head] : heads) {
    std::string one;
    DeclaredObject member(one);
    TAVORO_TRY(member.number("seq", head.seq));
    TAVORO_TRY(member.text("hash", head.hash));
    member.close();
    TAVORO_TRY(object.raw(device, one));
  }
  object.close();
  return out;
}

// ---- reading a header back ---------------------------------------------------------

core::EngineError unreadable_snapshot() {
  // The one error for whatever is wrong with a stored header, so a caller learns that it cannot be
  // read but not which member failed.
  return core::storage_error();
}

// One member of a stored record: absent, null or a value.
const core::Json* snapshot_member(const core::Json& object, std::string_view name) {
  // A null pointer means the member is absent, while a member holding null gives a pointer to that
  // null. The pointer leads into the object and is good for as long as the object is.
  const auto found = object.find(name);
  return found == object.end() ? nullptr : &*found;
}

// Accepts a null pointer, so the result of snapshot_member can be passed straight in: a missing
// required member then fails like one of the wrong type.
core::Result<std::string> snapshot_text_of(const core::Json* value) {
  if (value == nullptr || !value->is_string()) return std::unexpected(unreadable_snapshot());
  return value->get<std::string>();
}

// Absent and null both give an empty value, but a number or an object in this place is still a
// failure.
core::Result<std::optional<std::string>> snapshot_optional_text(const core::Json& object,
                                                                std::string_view name) {
  const core::Json* value = snapshot_member(object, name);
  if (value == nullptr || value->is_null()) return std::nullopt;
  std::string text = TAVORO_TRY(snapshot_text_of(value));
  return text;
}

core::Result<std::string> snapshot_id(const core::Json* value) {
  std::string text = TAVORO_TRY(snapshot_text_of(value));
  if (!core::check_identifier(text)) return std::unexpected(unreadable_snapshot());
  return text;
}

core::Result<std::string> snapshot_date(const core::Json* value) {
  const std::string text = TAVORO_TRY(snapshot_text_of(value));
  auto date = core::parse_iso_date(text);
  // The date parser's own error is replaced, because a bad date in a stored record is a storage
  // fault and not bad input from the user.
  if (!date) return std::unexpected(unreadable_snapshot());
  return std::move(*date);
}

// Accepts whole numbers that fit 64 signed bits. A value written as 1.0 is refused, since the
// parser holds it as a floating-point number.
core::Result<std::int64_t> snapshot_integer(const core::Json* value) {
  if (value == nullptr || !value->is_number_integer()) {
    return std::unexpected(unreadable_snapshot());
  }
  // The parser keeps non-negative integers as unsigned, so the upper limit has to be tested before
  // the cast: 9223372036854775807 passes, and one more is refused where a cast would turn it
  // negative.
  if (value->is_number_unsigned()) {
    const auto number = value->get<std::uint64_t>();
    if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      return std::unexpected(unreadable_snapshot());
    }
    return static_cast<std::int64_t>(number);
  }
  return value->get<std::int64_t>();
}

// Money has to pass safe_amount on top of the integer check, so a number that is a fine integer
// can still be refused as an amount.
core::Result<core::Amount> snapshot_money(const core::Json* value) {
  const std::int64_t number = TAVORO_TRY(snapshot_integer(value));
  auto amount = core::safe_amount(number);
  if (!amount) return std::unexpected(unreadable_snapshot());
  return *amount;
}

core::Result<bool> snapshot_bool(const core::Json* value) {
  if (value == nullptr || !value->is_boolean()) return std::unexpected(unreadable_snapshot());
  return value->get<bool>();
}

// A defaulted member: the default when missing, a failure when null.
const core::Json* snapshot_defaulted(const core::Json& object, std::string_view name,
                                     const core::Json& fallback) {
  // What comes back may point at the fallback itself, so the fallback must live as long as the
  // pointer is used.
  const core::Json* value = snapshot_member(object, name);
  return value == nullptr ? &fallback : value;
}

// The eight members are all required and the first one that fails ends the read. Extra members are
// not looked at.
core::Result<ReconItem> read_snapshot_item(const core::Json& value) {
  if (!value.is_object()) return std::unexpected(unreadable_snapshot());
  ReconItem item;
  item.id = TAVORO_TRY(snapshot_text_of(snapshot_member(value, "id")));
  const std::string side = TAVORO_TRY(snapshot_text_of(snapshot_member(value, "side")));
  // Checked before the mapping below, which would otherwise turn an unknown word into the
  // statement side.
  if (side != "statement" && side != "book") return std::unexpected(unreadable_snapshot());
  item.side = side == "book" ? ReconSide::Book : ReconSide::Statement;
  item.date = TAVORO_TRY(snapshot_date(snapshot_member(value, "date")));
  item.description = TAVORO_TRY(snapshot_text_of(snapshot_member(value, "description")));
  item.amount = TAVORO_TRY(snapshot_money(snapshot_member(value, "amount")));
  item.age_days = TAVORO_TRY(snapshot_integer(snapshot_member(value, "ageDays")));
  item.cleared = TAVORO_TRY(snapshot_bool(snapshot_member(value, "cleared")));
  item.linked = TAVORO_TRY(snapshot_bool(snapshot_member(value, "linked")));
  return item;
}

// Rebuilds a record from the text made by reconciliation_text, looking members up by name so that
// their order does not matter. Members fall into three groups: required ones fail when absent,
// signing details may be absent or null, and a few later ones fall back to a default when absent.
core::Result<Reconciliation> read_snapshot_record(const core::Json& value) {
  if (!value.is_object()) return std::unexpected(unreadable_snapshot());
  Reconciliation record;
  record.id = TAVORO_TRY(snapshot_id(snapshot_member(value, "id")));
  record.money_account_id = TAVORO_TRY(snapshot_id(snapshot_member(value, "moneyAccountId")));
  record.as_at = TAVORO_TRY(snapshot_date(snapshot_member(value, "asAt")));
  record.statement_balance = TAVORO_TRY(snapshot_money(snapshot_member(value, "statementBalance")));
  record.book_balance = TAVORO_TRY(snapshot_money(snapshot_member(value, "bookBalance")));
  record.cleared_total = TAVORO_TRY(snapshot_money(snapshot_member(value, "clearedTotal")));
  record.difference = TAVORO_TRY(snapshot_money(snapshot_member(value, "difference")));
  const std::string status = TAVORO_TRY(snapshot_text_of(snapshot_member(value, "status")));
  bool known = false;
  // The position of the word is the enum value, the reverse of the lookup in reconciliation_text.
  // Moving an entry of the table would change the meaning of stored records.
  for (std::size_t i = 0; i < kReconStatusWords.size(); ++i) {
    if (status == kReconStatusWords[i]) {
      record.status = static_cast<ReconStatus>(i);
      known = true;
    }
  }
  // Without this an unknown word would leave the status at its initial value and pass as a real
  // one.
  if (!known) return std::unexpected(unreadable_snapshot());
  record.prepared_by = TAVORO_TRY(snapshot_optional_text(value, "preparedBy"));
  record.prepared_device = TAVORO_TRY(snapshot_optional_text(value, "preparedDevice"));
  record.prepared_at = TAVORO_TRY(snapshot_optional_text(value, "preparedAt"));
  record.reviewed_by = TAVORO_TRY(snapshot_optional_text(value, "reviewedBy"));
  record.reviewed_device = TAVORO_TRY(snapshot_optional_text(value, "reviewedDevice"));
  record.reviewed_at = TAVORO_TRY(snapshot_optional_text(value, "reviewedAt"));
  record.notes = TAVORO_TRY(snapshot_text_of(snapshot_member(value, "notes")));
  record.prepared_note = TAVORO_TRY(snapshot_optional_text(value, "preparedNote"));
  record.reviewed_note = TAVORO_TRY(snapshot_optional_text(value, "reviewedNote"));
  record.locked_by = TAVORO_TRY(snapshot_optional_text(value, "lockedBy"));
  record.locked_device = TAVORO_TRY(snapshot_optional_text(value, "lockedDevice"));
  record.locked_at = TAVORO_TRY(snapshot_optional_text(value, "lockedAt"));
  record.locked_note = TAVORO_TRY(snapshot_optional_text(value, "lockedNote"));
  // Named variables and not temporaries, because snapshot_defaulted may return a pointer to them
  // that is used after the call.
  const core::Json zero = 0;
  const core::Json no = false;
  const core::Json empty = core::Json::array();
  record.brought_forward =
      TAVORO_TRY(snapshot_money(snapshot_defaulted(value, "broughtForward", zero)));
  const std::int64_t carried =
      TAVORO_TRY(snapshot_integer(snapshot_defaulted(value, "broughtForwardItems", zero)));
  // The range is tested before narrowing to 32 bits: 4294967295 is kept, while 4294967296 would
  // become 0 without this check.
  if (carried < 0 || carried > std::numeric_limits<std::uint32_t>::max()) {
    return std::unexpected(unreadable_snapshot());
  }
  record.brought_forward_items = static_cast<std::uint32_t>(carried);
  // The array must be there even though freeze_snapshot writes it empty. The frozen items
  // themselves come from load_snapshot_items.
  const core::Json* items = snapshot_member(value, "items");
  if (items == nullptr || !items->is_array()) return std::unexpected(unreadable_snapshot());
  for (const core::Json& item : *items) {
    ReconItem read = TAVORO_TRY(read_snapshot_item(item));
    record.items.push_back(std::move(read));
  }
  const core::Json* warnings = snapshot_defaulted(value, "warnings", empty);
  if (!warnings->is_array()) return std::unexpected(unreadable_snapshot());
  for (const core::Json& warning : *warnings) {
    std::string text = TAVORO_TRY(snapshot_text_of(&warning));
    record.warnings.push_back(std::move(text));
  }
  record.changed_since_sign_off =
      TAVORO_TRY(snapshot_bool(snapshot_defaulted(value, "changedSinceSignOff", no)));
  // rollForward and ignored are worked out again on every read.
  const core::Json* ignored = snapshot_defaulted(value, "ignored", empty);
  // The shape is checked but the entries are not read, so the list in the returned record stays
  // empty.
  if (!ignored->is_array()) return std::unexpected(unreadable_snapshot());
  return record;
}

}  // namespace

// Reads the header written by freeze_snapshot. Asking for exactly four members and then finding
// the four names means that an unknown member makes the header unreadable.
core::Result<SignedSnapshot> read_signed_snapshot(const core::Json& value) {
  if (!value.is_object() || value.size() != 4) return std::unexpected(unreadable_snapshot());
  const core::Json* record = snapshot_member(value, "reconciliation");
  const core::Json* count = snapshot_member(value, "itemCount");
  const core::Json* hash = snapshot_member(value, "snapshotHash");
  const core::Json* heads = snapshot_member(value, "heads");
  if (record == nullptr || count == nullptr || hash == nullptr || heads == nullptr ||
      !heads->is_object()) {
    return std::unexpected(unreadable_snapshot());
  }
  SignedSnapshot snapshot;
  snapshot.reconciliation = TAVORO_TRY(read_snapshot_record(*record));
  // The count is not held against the items array, which is empty in a frozen header: a snapshot
  // of three items has itemCount 3 and items []. It tells how many rows belong to the hash.
  const std::int64_t items = TAVORO_TRY(snapshot_integer(count));
  if (items < 0) return std::unexpected(unreadable_snapshot());
  snapshot.item_count = static_cast<std::uint64_t>(items);
  snapshot.snapshot_hash = TAVORO_TRY(snapshot_text_of(hash));
  // The form that to_hex_lower gives for a SHA-256 digest: 32 bytes as 64 lower-case digits.
  // Capitals are refused, as the hash is later used as text to find the item rows.
  const bool hex = snapshot.snapshot_hash.size() == 64 &&
                   std::ranges::all_of(snapshot.snapshot_hash, [](char c) {
                     return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
                   });
  if (!hex) return std::unexpected(unreadable_snapshot());
  for (const auto& [device, head] : heads->items()) {
    // A head is held to exactly two members, so together with the lookups below an extra or
    // misnamed one fails the whole header.
    if (!head.is_object() || head.size() != 2) return std::unexpected(unreadable_snapshot());
    ChainHead read;
    read.seq = TAVORO_TRY(snapshot_integer(snapshot_member(head, "seq")));
    read.hash = TAVORO_TRY(snapshot_text_of(snapshot_member(head, "hash")));
    snapshot.heads[device] = std::move(read);
  }
  return snapshot;
}

core::Result<SignedSnapshot> read_signed_snapshot_text(std::string_view text) {
  // A repeated member name is refused here, since an ordinary parse would keep one of the two
  // values and hide the clash.
  auto parsed = core::parse_json_refusing_duplicates(text);
  if (!parsed) return std::unexpected(unreadable_snapshot());
  return read_signed_snapshot(*parsed);
}

// Hashes the item list alone. Names, notes, status and balances are left out, so signing the next
// step over unchanged items gives the same hash, while another order of the same items gives a
// different one.
core::Result<std::string> snapshot_items_hash(std::span<const ReconItem> items) {
  std::string text = "[";
  if (!core::append_recon_json_string(kSnapshotTag, text)) {
    return std::unexpected(core::storage_error());
  }
  // The hashed text is an array of the tag and the item list, ["tag",[{...},{...}]]. An empty list
  // still hashes, as ["tag",[]].
  text += ",[";
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) text += ',';
    TAVORO_TRY(append_item_text(items[i], text));
  }
  text += "]]";
  const core::Sha256Digest digest = core::sha256(text);
  return core::to_hex_lower(digest);
}

// Writes every member in a fixed order, with null for empty values, so equal records give equal
// text. The members rollForward and ignored are written too, although read_snapshot_record does
// not take their content back.
core::Result<std::string> reconciliation_text(const Reconciliation& record) {
  std::string out;
  DeclaredObject object(out);
  TAVORO_TRY(object.text("id", record.id));
  TAVORO_TRY(object.text("moneyAccountId", record.money_account_id));
  TAVORO_TRY(object.text("asAt", record.as_at));
  TAVORO_TRY(object.number("statementBalance", record.statement_balance));
  TAVORO_TRY(object.number("bookBalance", record.book_balance));
  TAVORO_TRY(object.number("clearedTotal", record.cleared_total));
  TAVORO_TRY(object.number("difference", record.difference));
  TAVORO_TRY(object.text("status", kReconStatusWords[static_cast<std::size_t>(record.status)]));
  TAVORO_TRY(object.optional_text("preparedBy", record.prepared_by));
  TAVORO_TRY(object.optional_text("preparedDevice", record.prepared_device));
  TAVORO_TRY(object.optional_text("preparedAt", record.prepared_at));
  TAVORO_TRY(object.optional_text("reviewedBy", record.reviewed_by));
  TAVORO_TRY(object.optional_text("reviewedDevice", record.reviewed_device));
  TAVORO_TRY(object.optional_text("reviewedAt", record.reviewed_at));
  TAVORO_TRY(object.text("notes", record.notes));
  TAVORO_TRY(object.optional_text("preparedNote", record.prepared_note));
  TAVORO_TRY(object.optional_text("reviewedNote", record.reviewed_note));
  TAVORO_TRY(object.optional_text("lockedBy", record.locked_by));
  TAVORO_TRY(object.optional_text("lockedDevice", record.locked_device));
  TAVORO_TRY(object.optional_text("lockedAt", record.locked_at));
  TAVORO_TRY(object.optional_text("lockedNote", record.locked_note));
  TAVORO_TRY(object.number("broughtForward", record.brought_forward));
  TAVORO_TRY(object.number("broughtForwardItems", record.brought_forward_items));
  // Built apart from the object because raw writes the name and then the value in one go.
  std::string items = "[";
  for (std::size_t i = 0; i < record.items.size(); ++i) {
    if (i > 0) items += ',';
    TAVORO_TRY(append_item_text(record.items[i], items));
  }
  items += ']';
  TAVORO_TRY(object.raw("items", items));
  std::string warnings = "[";
  for (std::size_t i = 0; i < record.warnings.size(); ++i) {
    if (i > 0) warnings += ',';
    if (!core::append_recon_json_string(record.warnings[i], warnings)) {
      return std::unexpected(core::storage_error());
    }
  }
  warnings += ']';
  TAVORO_TRY(object.raw("warnings", warnings));
  TAVORO_TRY(object.boolean("changedSinceSignOff", record.changed_since_sign_off));
  // The roll-forward is either a full object or null, so the member itself is there in both cases.
  if (record.roll_forward) {
    const RollForward& roll = *record.roll_forward;
    std::string text;
    DeclaredObject member(text);
    TAVORO_TRY(member.number("opening", roll.opening));
    TAVORO_TRY(member.optional_text("openingDate", roll.opening_date));
    TAVORO_TRY(member.boolean("openingBeforeDate", roll.opening_before_date));
    TAVORO_TRY(member.number("movements", roll.movements));
    TAVORO_TRY(member.number("expected", roll.expected));
    TAVORO_TRY(member.number("difference", roll.difference));
    member.close();
    TAVORO_TRY(object.raw("rollForward", text));
  } else {
    TAVORO_TRY(object.raw("rollForward", "null"));
  }
  std::string ignored = "[";
  for (std::size_t i = 0; i < record.ignored.size(); ++i) {
    if (i > 0) ignored += ',';
    const IgnoredLine& line = record.ignored[i];
    // This writer appends straight to the list text, so its opening brace lands right after the
    // comma. It has to be closed before the next entry starts.
    DeclaredObject member(ignored);
    TAVORO_TRY(member.text("id", line.id));
    TAVORO_TRY(member.text("date", line.date));
    TAVORO_TRY(member.text("description", line.description));
    TAVORO_TRY(member.number("amount", line.amount));
    TAVORO_TRY(member.optional_text("reason", line.reason));
    member.close();
  }
  ignored += ']';
  TAVORO_TRY(object.raw("ignored", ignored));
  object.close();
  return out;
}

// Finds the highest seq per device and joins back to the same row for its hash. With events 1 to 3
// from one device and 1 to 2 from another, the heads are 3 and 2. An empty table gives an empty
// map.
core::Result<ChainHeads> read_chain_heads(BooksContext& books) {
  const auto rows = TAVORO_TRY(query_all_rows(
      books.connection,
      "SELECT e.device_id,e.seq,e.hash FROM recon_events e JOIN (SELECT device_id,MAX(seq) AS "
      "seq FROM recon_events GROUP BY device_id) h ON h.device_id=e.device_id AND h.seq=e.seq"));
  ChainHeads heads;
  for (const RowMap& row : rows) {
    const auto* device = std::get_if<std::string>(&row.at("device_id"));
    const auto* seq = std::get_if<std::int64_t>(&row.at("seq"));
    const auto* hash = std::get_if<std::string>(&row.at("hash"));
    // A column of another type, null included, fails the whole read, so a device is not silently
    // left out of the heads.
    if (device == nullptr || seq == nullptr || hash == nullptr) {
      return std::unexpected(core::storage_error());
    }
    heads[*device] = ChainHead{*seq, *hash};
  }
  return heads;
}

// Inserts the items as rows and returns the header text and the hash; storing the text is left to
// the caller. Rows already inserted are not taken back when a later step fails, so the call
// belongs inside a write transaction that is rolled back on error. The heads are read first, so
// they describe the event log as it stood before the rows were written.
core::Result<FrozenSnapshot> freeze_snapshot(BooksContext& books, const Reconciliation& view) {
  const ChainHeads heads = TAVORO_TRY(read_chain_heads(books));
  FrozenSnapshot frozen;
  frozen.hash = TAVORO_TRY(snapshot_items_hash(view.items));
  const std::int64_t now_ms = TAVORO_TRY(clock_now_ms(books));
  std::int64_t position = 0;
  for (const ReconItem& item : view.items) {
    // Position 0 also matches, so a group is begun before the first row.
    if (position % kSnapshotSyncGroup == 0) TAVORO_TRY(begin_sync_txn(books.connection, now_ms));
    // The id depends on the reconciliation, the item hash and the position. Freezing the same list
    // again therefore gives the same ids, while two items with equal content still differ by
    // position.
    const std::string id = core::stable_id("recon-snap|" + view.id + "|" + frozen.hash + "|" +
                                           std::to_string(position));
    // A row that is already there is left alone, which suits frozen rows that may not be updated.
    // A changed list has another hash and is stored beside the old one, so earlier copies remain.
    TAVORO_TRY(sql_execute(
        books.connection,
        "INSERT INTO reconciliation_snapshot_items(id,reconciliation_id,snapshot_hash,position,"
        "side,item_id,date,description,amount,age_days,cleared,linked) "
        "VALUES(?,?,?,?,?,?,?,?,?,?,?,?) ON CONFLICT DO NOTHING",
        {id, view.id, frozen.hash, position,
         std::string(kReconSideWords[static_cast<std::size_t>(item.side)]), item.id, item.date,
         item.description, item.amount, item.age_days, std::int64_t{item.cleared ? 1 : 0},
         std::int64_t{item.linked ? 1 : 0}}));
    ++position;
  }
  // One more call after the last row, which sets the item rows apart from what is written next.
  // With no items there is nothing to set apart and the call is skipped.
  if (position > 0) TAVORO_TRY(begin_sync_txn(books.connection, now_ms));

  // The header is a copy without the parts that are kept as rows or belong to the live view, so
  // its size does not grow with the number of items. The view stays whole, as the item count is
  // taken from it further down.
  Reconciliation header = view;
  header.items.clear();
  header.warnings.clear();
  header.changed_since_sign_off = false;
  header.roll_forward.reset();
  header.ignored.clear();
  const std::string record_text = TAVORO_TRY(reconciliation_text(header));
  const std::string heads_json = TAVORO_TRY(heads_text(heads));
  std::string hash_text;
  if (!core::append_recon_json_string(frozen.hash, hash_text)) {
    return std::unexpected(core::storage_error());
  }
  frozen.text = "{\"reconciliation\":" + record_text +
                ",\"itemCount\":" + std::to_string(view.items.size()) +
                ",\"snapshotHash\":" + hash_text + ",\"heads\":" + heads_json + "}";
  // The limit is on the bytes of the finished header, so long notes and many devices count towards
  // it but items do not. It is reported as invalid input and not as a storage error, since the
  // size comes from the data being signed.
  if (frozen.text.size() > kMostSnapshotBytes) {
    return std::unexpected(core::invalid_input(kSnapshotTooLarge));
  }
  return frozen;
}

// Returns the rows of one frozen copy in their original order, which the hash depends on. An id
// and hash without rows give an empty list and no error; a caller that needs completeness has to
// compare with the item count.
core::Result<std::vector<ReconItem>> load_snapshot_items(BooksContext& books,
                                                         std::string_view reconciliation_id,
                                                         std::string_view snapshot_hash) {
  std::vector<ReconItem> items;
  // Read in place: a year-end freezes tens of thousands of rows.
  const ColumnRowHandler read = [&items](const ColumnRow& row) -> core::Result<RowFlow> {
    ReconItem item;
    item.id = TAVORO_TRY(row.text(0));
    // The side and the date are views into the current row, so they are turned into item fields
    // before the handler returns.
    const std::string_view side = TAVORO_TRY(row.text(1));
    // The same test as for items in a header: without it an unknown word would be read as the
    // statement side.
    if (side != "statement" && side != "book") return std::unexpected(core::storage_error());
    item.side = side == "book" ? ReconSide::Book : ReconSide::Statement;
    const std::string_view date = TAVORO_TRY(row.text(2));
    item.date = TAVORO_TRY(core::parse_iso_date(date));
    item.description = TAVORO_TRY(row.text(3));
    const std::int64_t amount = TAVORO_TRY(row.integer(4));
    item.amount = TAVORO_TRY(core::safe_amount(amount));
    item.age_days = TAVORO_TRY(row.integer(5));
    const std::int64_t cleared = TAVORO_TRY(row.integer(6));
    // The flags are stored as 0 or 1, and a value other than 0 reads as true.
    item.cleared = cleared != 0;
    const std::int64_t linked = TAVORO_TRY(row.integer(7));
    item.linked = linked != 0;
    items.push_back(std::move(item));
    return RowFlow::Continue;
  };
  // The handler reads columns by number, 0 for item_id up to 7 for linked, so the SELECT list and
  // the handler must be changed together. The ids are bound as parameters and the hash must match
  // exactly, which keeps copies from other sign-offs out.
  TAVORO_TRY(query_each_column_row(
      books.connection,
      "SELECT item_id,side,date,description,amount,age_days,cleared,linked FROM "
      "reconciliation_snapshot_items WHERE reconciliation_id=? AND snapshot_hash=? "
      "ORDER BY position",
      {std::string(reconciliation_id), std::string(snapshot_hash)}, read));
  return items;
}

}  // namespace tavoro::db
