// The wire form of changes and change sets: values with their bounds, change
// records given as objects or as arrays of their six values, claims, and the
// change set another device sends, read whole before anything of it is applied.
#include <algorithm>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "db/base/store.hpp"
#include "db/base/sync/claims.hpp"
#include "db/sync/changes/wire_bounds.hpp"
#include "db/sync/sync.hpp"

namespace tavoro::db {
namespace {

// Parsed JSON becomes typed records here, and the records become JSON again for sending.
// read_sync_incoming is the outer reader: it checks the names of the set, hands its ops and claims
// to their own readers, and compares counts, cursor and resolver last. Ops read their values
// leniently through read_change_value, which tries the strict read_sync_value first. The three
// json writers produce forms the readers accept, and the outbox code uses read_sync_value,
// sync_value_json and sync_claim_json for what it sends. The functions share no mutable state, and
// the first failure ends the whole read.
constexpr std::size_t kMaxBytes = 1'572'864;
// Equal to the cap sync_read keeps on the ops of one batch, so a lower number here would refuse
// batches that another device is allowed to build.
constexpr std::size_t kMaxIncomingOps = 100'000;
// One write's claim travels whole in the change set of its transaction.
constexpr std::size_t kMaxIncomingClaims = kMaxClaimDocuments;
// This is 2 to the 53rd, and the limit is exclusive: 9007199254740991 is the highest cursor
// accepted, still exact when held as a double.
constexpr std::uint64_t kCursorLimit = 9'007'199'254'740'992;

// The order is part of the wire form: an op given as an array is read by these positions, and
// read_sync_op passes the same indexes 0 to 5. Reordering the names would pair each index with
// another member in the object form.
constexpr std::string_view kOpMembers[] = {"txn", "hlc", "tbl", "pk", "op", "cols"};

core::EngineError not_a_value() {
  return core::invalid_input("Expected a bounded SQLite scalar or byte array");
}

// The member of an op given by name or by position; null when absent.
const core::Json* op_member(const core::Json& value, std::size_t position) {
  // An array of five values has no position 5, so its cols come back as null, just like an object
  // without that name. The pointer refers into value and is good only while value lives.
  if (value.is_array()) return position < value.size() ? &value[position] : nullptr;
  const auto found = value.find(std::string(kOpMembers[position]));
  return found == value.end() ? nullptr : &*found;
}

// Reserves one byte per element up front, so callers check the length of the array before they
// come here.
core::Result<Blob> read_bytes(const core::Json& value) {
  Blob bytes;
  bytes.reserve(value.size());
  for (const core::Json& item : value) {
    // The integer test also holds for unsigned numbers. One of 2^63 or more turns negative when
    // taken as a signed 64-bit integer (2^64-1 becomes -1), so the test below zero catches it. A
    // real such as 3.0 is refused even though it is whole.
    if (!item.is_number_integer() || item.get<std::int64_t>() < 0 || item.get<std::int64_t>() > 255)
      return std::unexpected(not_a_value());
    bytes.push_back(static_cast<std::uint8_t>(item.get<std::int64_t>()));
  }
  return bytes;
}

// A value of an incoming change: as read_sync_value reads it, except that a
// number, text or byte array past its bound is kept (up to what one change's
// columns could hold), so the apply refuses that one change with the check it
// fails instead of the whole set being unreadable for good.
core::Result<SyncValue> read_change_value(const core::Json& value) {
  // The strict read goes first, so a value within its bounds gets the same form here as anywhere
  // else, for example 2.0 as the integer 2. The branches below see only what it refused.
  auto read = read_sync_value(value);
  if (read) return read;
  if (value.is_number_unsigned()) {
    const auto number = value.get<std::uint64_t>();
    // Up to 2^63-1 the number stays an exact integer; from 2^63 on it no longer fits one and is
    // kept as the nearest double.
    if (number <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
      return SyncValue(static_cast<std::int64_t>(number));
    return SyncValue(static_cast<double>(number));
  }
  if (value.is_number_integer()) return SyncValue(value.get<std::int64_t>());
  if (value.is_number_float()) return SyncValue(value.get<double>());
  if (value.is_string() && value.get_ref<const std::string&>().size() <= kSyncMaxColsTextBytes)
    return SyncValue(value.get<std::string>());
  // The length is within this wider bound, but the elements may still be wrong: [1, 300] fails in
  // read_bytes and makes the op unreadable.
  if (value.is_array() && value.size() <= kSyncMaxColsTextBytes) {
    Blob bytes = TAVORO_TRY(read_bytes(value));
    return SyncValue(std::move(bytes));
  }
  // Booleans, objects and text or arrays past even the wider bound end here with the error of the
  // strict read.
  return read;
}

core::Result<SyncOp> read_sync_op(const core::Json& value) {
  // The conditional splits the test by form: an array must hold five or six values, and anything
  // else must be an object.
  if (value.is_array() ? value.size() < 5 || value.size() > 6 : !value.is_object()) {
    return std::unexpected(core::fields_error());
  }
  if (value.is_object()) {
    for (const auto& [name, member] : value.items()) {
      if (std::find(std::begin(kOpMembers), std::end(kOpMembers), name) == std::end(kOpMembers))
        return std::unexpected(core::fields_error());
    }
  }
  const core::Json* txn = op_member(value, 0);
  const core::Json* hlc = op_member(value, 1);
  const core::Json* tbl = op_member(value, 2);
  const core::Json* pk = op_member(value, 3);
  const core::Json* op = op_member(value, 4);
  const core::Json* cols = op_member(value, 5);
  if (txn == nullptr || !txn->is_number_integer() || hlc == nullptr || !hlc->is_string() ||
      tbl == nullptr || !tbl->is_string() || pk == nullptr || !pk->is_array() || op == nullptr ||
      !op->is_string()) {
    return std::unexpected(core::fields_error());
  }
  // Tested before the number is taken as a signed integer, where a large unsigned one would wrap.
  if (txn->is_number_unsigned() &&
      txn->get<std::uint64_t>() > static_cast<std::uint64_t>(kSyncMaxSafeInteger)) {
    return std::unexpected(core::fields_error());
  }
  SyncOp change;
  change.txn = txn->get<std::int64_t>();
  change.hlc = hlc->get<std::string>();
  change.tbl = tbl->get<std::string>();
  const std::string& word = op->get_ref<const std::string&>();
  // Exact words only, so the single character taken next carries the whole meaning and "insert"
  // cannot pass as "i".
  if (word != "i" && word != "u" && word != "d") return std::unexpected(core::fields_error());
  change.op = word[0];
  for (const core::Json& item : *pk) {
    auto read = read_change_value(item);
    // The detailed error of the value is replaced, so a malformed op reports the same fields error
    // whichever part is wrong.
    if (!read) return std::unexpected(core::fields_error());
    change.pk.push_back(std::move(*read));
  }
  // Absent and null cols both leave change.cols unset, while an empty object sets it to an empty
  // list. Values are read the same way for each op: the outbox unwraps the changed columns of an
  // update before sending, so an array here stands for bytes.
  if (cols != nullptr && !cols->is_null()) {
    if (!cols->is_object()) return std::unexpected(core::fields_error());
    std::vector<std::pair<std::string, SyncValue>> members;
    for (const auto& [name, item] : cols->items()) {
      auto read = read_change_value(item);
      if (!read) return std::unexpected(core::fields_error());
      members.emplace_back(name, std::move(*read));
    }
    change.cols = std::move(members);
  }
  return change;
}

core::Result<SyncClaim> read_sync_claim(const core::Json& value) {
  if (!value.is_object()) return std::unexpected(core::fields_error());
  SyncClaim claim;
  // A known name with a value of the wrong type falls through to the last branch, the same as an
  // unknown name. A null key leaves claim.key unset, which is how sync_claim_json writes a claim
  // without one.
  for (const auto& [name, member] : value.items()) {
    if (name == "claimId" && member.is_string()) {
      claim.claim_id = member.get<std::string>();
    } else if (name == "key" && (member.is_string() || member.is_null())) {
      if (member.is_string()) claim.key = member.get<std::string>();
    } else if (name == "base" && member.is_string()) {
      claim.base = member.get<std::string>();
    } else if (name == "earliest" && member.is_number_integer()) {
      claim.earliest = member.get<std::int64_t>();
    } else if (name == "lock" && member.is_boolean()) {
      claim.lock = member.get<bool>();
    } else {
      return std::unexpected(core::fields_error());
    }
  }
  // The loop sees only members that are present, so the two required ones are looked up
  // afterwards. The key may be left out altogether.
  if (!value.contains("claimId") || !value.contains("base")) {
    return std::unexpected(core::fields_error());
  }
  TAVORO_TRY(check_sync_claim(claim));
  return claim;
}

}  // namespace

core::Result<SyncValue> read_sync_value(const core::Json& value) {
  if (value.is_null()) return SyncValue();
  // Must come before the signed test, which is also true for unsigned numbers. Read as signed,
  // 2^64-1 would become -1 and pass the range check.
  if (value.is_number_unsigned()) {
    if (value.get<std::uint64_t>() > static_cast<std::uint64_t>(kSyncMaxSafeInteger))
      return std::unexpected(core::invalid_input("SQLite integer is outside the safe range"));
    return SyncValue(value.get<std::int64_t>());
  }
  if (value.is_number_integer()) {
    const auto number = value.get<std::int64_t>();
    if (number < -kSyncMaxSafeInteger || number > kSyncMaxSafeInteger)
      return std::unexpected(core::invalid_input("SQLite integer is outside the safe range"));
    return SyncValue(number);
  }
  if (value.is_number_float()) {
    const double number = value.get<double>();
    // The finite test is needed for NaN, which compares false with any bound. The bound also keeps
    // the cast to an integer below within range.
    if (!std::isfinite(number) || std::fabs(number) > static_cast<double>(kSyncMaxSafeInteger))
      return std::unexpected(core::invalid_input("SQLite number is outside the safe range"));
    // A float without a fraction (2.0) travels as the integer.
    if (std::trunc(number) == number) return SyncValue(static_cast<std::int64_t>(number));
    return SyncValue(number);
  }
  if (value.is_string()) {
    // The size counts bytes, not characters, so text outside ASCII reaches the bound with fewer
    // characters.
    if (value.get_ref<const std::string&>().size() > kSyncMaxTextBytes)
      return std::unexpected(core::invalid_input("SQLite text is too long"));
    return SyncValue(value.get<std::string>());
  }
  if (value.is_array()) {
    // Counts elements, one per byte, before read_bytes reserves memory for them.
    if (value.size() > kMaxBytes)
      return std::unexpected(core::invalid_input("Attachment exceeds 1.5 MB"));
    Blob bytes = TAVORO_TRY(read_bytes(value));
    return SyncValue(std::move(bytes));
  }
  return std::unexpected(not_a_value());
}

core::Json sync_value_json(const SyncValue& value) {
  if (const auto* number = std::get_if<std::int64_t>(&value)) return *number;
  if (const auto* real = std::get_if<double>(&value)) return *real;
  if (const auto* text = std::get_if<std::string>(&value)) return *text;
  if (const auto* bytes = std::get_if<Blob>(&value)) {
    core::Json items = core::Json::array();
    // Each byte goes out as a plain number from 0 to 255, the form read_bytes takes back.
    for (std::uint8_t byte : *bytes) items.push_back(byte);
    return items;
  }
  return nullptr;
}

// One unreadable op fails the whole list, so a caller never gets part of it. The number of ops is
// not limited here; read_sync_incoming checks it.
core::Result<std::vector<SyncOp>> read_sync_ops(const core::Json& value) {
  if (!value.is_array()) return std::unexpected(core::fields_error());
  std::vector<SyncOp> ops;
  ops.reserve(value.size());
  for (const core::Json& item : value) {
    SyncOp op = TAVORO_TRY(read_sync_op(item));
    ops.push_back(std::move(op));
  }
  return ops;
}

core::Json sync_op_json(const SyncOp& op) {
  core::Json value = core::Json::object();
  value["txn"] = op.txn;
  value["hlc"] = op.hlc;
  value["tbl"] = op.tbl;
  core::Json pk = core::Json::array();
  for (const SyncValue& item : op.pk) pk.push_back(sync_value_json(item));
  value["pk"] = std::move(pk);
  // Wrapped in a string because a bare char would become a JSON number, which read_sync_op
  // refuses.
  value["op"] = std::string(1, op.op);
  // Unset cols are left out and read back as unset; an empty list is written as an empty object,
  // so the two stay distinct.
  if (op.cols) {
    core::Json cols = core::Json::object();
    for (const auto& [name, item] : *op.cols) cols[name] = sync_value_json(item);
    value["cols"] = std::move(cols);
  }
  return value;
}

core::Json sync_claim_json(const SyncClaim& claim) {
  core::Json value = core::Json::object();
  value["claimId"] = claim.claim_id;
  value["key"] = claim.key ? core::Json(*claim.key) : core::Json(nullptr);
  value["base"] = claim.base;
  // Written only when set, as is the lock below; the reader leaves a missing member at its
  // default.
  if (claim.earliest) value["earliest"] = *claim.earliest;
  if (claim.lock) value["lock"] = true;
  return value;
}

namespace {

constexpr std::size_t kMaxSpaceMembers = 10'000;
constexpr std::size_t kMaxMemberGrants = 256;
constexpr std::size_t kMaxMemberText = 128;

// Shared by ids, roles and grants: 1 to 128 bytes of text, never empty.
bool member_text(const core::Json& value) {
  return value.is_string() && !value.get_ref<const std::string&>().empty() &&
         value.get_ref<const std::string&>().size() <= kMaxMemberText;
}

// Each member an object of an id, a role (or null) and its grants, nothing
// else; the list as compact text.
core::Result<std::string> read_space_members(const core::Json& value) {
  if (!value.is_array() || value.size() > kMaxSpaceMembers)
    return std::unexpected(core::fields_error());
  core::Json kept = core::Json::array();
  for (const core::Json& member : value) {
    if (!member.is_object()) return std::unexpected(core::fields_error());
    for (const auto& [name, item] : member.items()) {
      if (name != "id" && name != "role" && name != "grants")
        return std::unexpected(core::fields_error());
    }
    const auto id = member.find("id");
    const auto role = member.find("role");
    const auto grants = member.find("grants");
    // The iterators are compared with the end before they are dereferenced, so the order inside
    // this condition matters. Grants must be present but may be an empty array.
    if (id == member.end() || !member_text(*id) || grants == member.end() || !grants->is_array() ||
        grants->size() > kMaxMemberGrants ||
        (role != member.end() && !role->is_null() && !member_text(*role)))
      return std::unexpected(core::fields_error());
    for (const core::Json& grant : *grants) {
      if (!member_text(grant)) return std::unexpected(core::fields_error());
    }
    // Rebuilt rather than copied, so the three members always appear in one order and a missing
    // role is stored as null, the same as a null one.
    kept.push_back(core::Json{
        {"id", *id}, {"role", role == member.end() ? core::Json() : *role}, {"grants", *grants}});
  }
  return compact_json_text(kept);
}

}  // namespace

core::Result<SyncIncoming> read_sync_incoming(const core::Json& value) {
  if (!value.is_object()) return std::unexpected(core::fields_error());
  for (const auto& [name, member] : value.items()) {
    if (name != "ops" && name != "claims" && name != "cursor" && name != "resolver" &&
        name != "members")
      return std::unexpected(core::fields_error());
  }
  const auto ops = value.find("ops");
  const auto cursor = value.find("cursor");
  const auto resolver = value.find("resolver");
  // The resolver is held to 32 bits before the cast further down; otherwise 2^32+1 would be cut to
  // 1 and pass as an old resolver.
  if (ops == value.end() || cursor == value.end() || !cursor->is_number_unsigned() ||
      resolver == value.end() || !resolver->is_number_unsigned() ||
      resolver->get<std::uint64_t>() > std::numeric_limits<std::uint32_t>::max()) {
    return std::unexpected(core::fields_error());
  }
  SyncIncoming incoming;
  incoming.ops = TAVORO_TRY(read_sync_ops(*ops));
  // Claims may be missing or null, and both mean none; members follow the same rule.
  if (const auto claims = value.find("claims"); claims != value.end() && !claims->is_null()) {
    if (!claims->is_array()) return std::unexpected(core::fields_error());
    for (const core::Json& item : *claims) {
      SyncClaim claim = TAVORO_TRY(read_sync_claim(item));
      incoming.claims.push_back(std::move(claim));
    }
  }
  if (const auto members = value.find("members"); members != value.end() && !members->is_null())
    incoming.members = TAVORO_TRY(read_space_members(*members));
  incoming.cursor = cursor->get<std::uint64_t>();
  incoming.resolver = static_cast<std::uint32_t>(resolver->get<std::uint64_t>());
  // Runs after the parts are read, so a set that is both malformed and too large reports its
  // malformed part. Exactly 100000 ops still pass.
  if (incoming.ops.size() > kMaxIncomingOps || incoming.claims.size() > kMaxIncomingClaims ||
      incoming.cursor >= kCursorLimit) {
    return std::unexpected(core::invalid_input("This batch of changes is too large"));
  }
  // An equal or lower resolver is accepted. A higher one gets its own error instead of the fields
  // error, and since it is tested last, the set is known to be well formed by then.
  if (incoming.resolver > kSyncResolver) return std::unexpected(core::sync_outdated());
  return incoming;
}

}  // namespace tavoro::db
