/*
 * Constant tables state, for each kind of stock record, which members it has, the class of access
 * each belongs to and how its value is shown. Text marks names, notes, warnings and the etims
 * error, AsIs marks ids, figures, dates and flags, and Nested points to a further table for the
 * objects inside a member. The employee on a stock movement is the one member classed as Pay; the
 * rest are Directory. The tables build on one another from lines to events to transfers, and
 * kStockKinds ties the outer ones to their kind names for stock_record_members to hand out.
 */
#include "db/stock/stock_record_members.hpp"

namespace tavoro::db {
namespace {

using enum MemberShown;

// A stock item.
constexpr RecordMember kItemMembers[] = {
    {"id", FieldClass::Directory, AsIs},
    {"handle", FieldClass::Directory, AsIs},
    {"name", FieldClass::Directory, Text},
    {"key", FieldClass::Directory, AsIs},
    {"sku", FieldClass::Directory, AsIs},
    {"plu", FieldClass::Directory, AsIs},
    {"unit", FieldClass::Directory, AsIs},
    {"quantity", FieldClass::Directory, AsIs},
    {"available", FieldClass::Directory, AsIs},
    {"reserved", FieldClass::Directory, AsIs},
    {"reorderLevel", FieldClass::Directory, AsIs},
    {"cost", FieldClass::Directory, AsIs},
    {"costKnown", FieldClass::Directory, AsIs},
    {"value", FieldClass::Directory, AsIs},
    {"price", FieldClass::Directory, AsIs},
    {"taxClass", FieldClass::Directory, AsIs},
    {"stockAccountId", FieldClass::Directory, AsIs},
    {"cogsAccountId", FieldClass::Directory, AsIs},
    {"trackQuantity", FieldClass::Directory, AsIs},
    {"trackBatches", FieldClass::Directory, AsIs},
    {"archived", FieldClass::Directory, AsIs},
    {"lastMoveDate", FieldClass::Directory, AsIs},
    {"origin", FieldClass::Directory, AsIs},
    {"createdAt", FieldClass::Directory, AsIs},
    {"updatedAt", FieldClass::Directory, AsIs},
    {"createdBy", FieldClass::Directory, AsIs},
    {"updatedBy", FieldClass::Directory, AsIs},
    {"foreign", FieldClass::Directory, AsIs},
};

// A movement of stock in or out. Which employee took stock out is read with
// the people records the payroll grant opens.
constexpr RecordMember kStockMoveMembers[] = {
    {"id", FieldClass::Directory, AsIs},
    {"handle", FieldClass::Directory, AsIs},
    {"seq", FieldClass::Directory, AsIs},
    {"itemId", FieldClass::Directory, AsIs},
    {"date", FieldClass::Directory, AsIs},
    {"kind", FieldClass::Directory, AsIs},
    {"quantity", FieldClass::Directory, AsIs},
    {"unitCost", FieldClass::Directory, AsIs},
    {"balance", FieldClass::Directory, AsIs},
    {"effective", FieldClass::Directory, AsIs},
    {"locationId", FieldClass::Directory, AsIs},
    {"dims", FieldClass::Directory, AsIs},
    {"note", FieldClass::Directory, Text},
    {"entryId", FieldClass::Directory, AsIs},
    {"invoiceId", FieldClass::Directory, AsIs},
    {"stockAccountId", FieldClass::Directory, AsIs},
    {"counterAccountId", FieldClass::Directory, AsIs},
    {"transferEventId", FieldClass::Directory, AsIs},
    {"etimsState", FieldClass::Directory, AsIs},
    {"etimsError", FieldClass::Directory, Text},
    {"createdAt", FieldClass::Directory, AsIs},
    {"employeeId", FieldClass::Pay, AsIs},
};

// The same table describes a transfer's own lines and the lines inside each of its events, so a
// member added or reclassified here changes both. It has to stand above the event and transfer
// tables, whose constant initializers name it as the fourth value of their Nested members.
constexpr RecordMember kTransferLineMembers[] = {
    {"itemId", FieldClass::Directory, AsIs},   {"quantity", FieldClass::Directory, AsIs},
    {"received", FieldClass::Directory, AsIs}, {"inTransit", FieldClass::Directory, AsIs},
    {"unitCost", FieldClass::Directory, AsIs},
};

// A step of a transfer: sent, received, reversed, with what it moved.
constexpr RecordMember kTransferEventMembers[] = {
    {"revision", FieldClass::Directory, AsIs},
    {"id", FieldClass::Directory, AsIs},
    {"kind", FieldClass::Directory, AsIs},
    {"date", FieldClass::Directory, AsIs},
    {"lines", FieldClass::Directory, Nested, kTransferLineMembers},
    {"reversesId", FieldClass::Directory, AsIs},
    {"note", FieldClass::Directory, Text},
    {"effective", FieldClass::Directory, AsIs},
    {"pending", FieldClass::Directory, AsIs},
};

// A transfer between two locations, as its list unpacks the stored record.
constexpr RecordMember kStockTransferMembers[] = {
    {"id", FieldClass::Directory, AsIs},
    {"handle", FieldClass::Directory, AsIs},
    {"createdAt", FieldClass::Directory, AsIs},
    {"fromLocationId", FieldClass::Directory, AsIs},
    {"toLocationId", FieldClass::Directory, AsIs},
    {"note", FieldClass::Directory, Text},
    {"status", FieldClass::Directory, AsIs},
    {"revision", FieldClass::Directory, AsIs},
    {"lines", FieldClass::Directory, Nested, kTransferLineMembers},
    {"events", FieldClass::Directory, Nested, kTransferEventMembers},
    {"warnings", FieldClass::Directory, Text},
    {"foreign", FieldClass::Directory, AsIs},
};

// An item's stock at one location.
constexpr RecordMember kStockAtLocationMembers[] = {
    {"itemId", FieldClass::Directory, AsIs},       {"itemName", FieldClass::Directory, Text},
    {"locationId", FieldClass::Directory, AsIs},   {"locationName", FieldClass::Directory, Text},
    {"inTransit", FieldClass::Directory, AsIs},    {"onHand", FieldClass::Directory, AsIs},
    {"reserved", FieldClass::Directory, AsIs},     {"available", FieldClass::Directory, AsIs},
    {"averageCost", FieldClass::Directory, AsIs},  {"value", FieldClass::Directory, AsIs},
    {"reorderLevel", FieldClass::Directory, AsIs}, {"lowStock", FieldClass::Directory, AsIs},
    {"warnings", FieldClass::Directory, Text},
};

// A table takes effect through its place in this list: a new kind left out would compile and still
// never be returned. The line and event tables are absent because they are reached through the
// lines and events members of stock_transfer. The report sets its reply to Whole, while the three
// record kinds leave that value at its default.
constexpr RecordMembers kStockKinds[] = {
    {"report:stockByLocation", kStockAtLocationMembers, RecordReply::Whole},
    {"item", kItemMembers},
    {"stock_move", kStockMoveMembers},
    {"stock_transfer", kStockTransferMembers},
};

}  // namespace

// The span looks straight at kStockKinds, which has static storage, so callers own nothing and may
// keep the span for the life of the program. Its length follows the array, so adding a kind needs
// no change here.
std::span<const RecordMembers> stock_record_members() {
  return kStockKinds;
}

}  // namespace tavoro::db
