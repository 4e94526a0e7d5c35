/*
 * Records a stock document once under the caller's id and reads it back. The input is checked,
 * turned into canonical text and handed to a single write transaction, which either answers an
 * earlier recording with equal text, refuses a different one, or claims the id, makes one movement
 * per line and inserts the row. The claim ties it together: movements and row carry its id, and
 * its loss makes the row ineffective. Both the first recording and a repeat answer through
 * get_location_document, so they give the same result.
 */
#include "db/stock/locations/location_documents.hpp"

#include <nlohmann/json.hpp>

#include "core/arg_record.hpp"
#include "core/optional_json.hpp"
#include "core/result.hpp"
#include "db/base/store.hpp"
#include "db/base/sync/claims.hpp"
#include "db/base/text_util.hpp"
#include "db/base/write_transaction.hpp"
#include "db/stock/adjust/stock_adjustment.hpp"
#include "db/stock/stock_args.hpp"
#include "db/stock/stock_rows.hpp"

namespace tavoro::db {
namespace {

// The refusal message in record_document_in_write spells this number out, so change both together.
constexpr std::size_t kMostDocumentLines = 500;
// Counted in bytes, not characters, as it is compared with the size of a std::string.
constexpr std::size_t kDocumentNoteBytes = 4'096;

// Holds the caller's dims under their JSON names until as_document_dims moves them into
// core::Dims, whose members are named differently.
struct DocumentDims {
  std::optional<std::string> branch_id;
  std::optional<std::string> department_id;
  std::optional<std::string> project_id;
};

constexpr auto record_fields(core::RecordTag<DocumentDims>) {
  using R = DocumentDims;
  return core::fields(core::member<&R::branch_id, core::as_identifier>("branchId"),
                      core::member<&R::department_id, core::as_identifier>("departmentId"),
                      core::member<&R::project_id, core::as_identifier>("projectId"));
}

}  // namespace

constexpr auto record_fields(core::RecordTag<LocationDocumentLine>) {
  using R = LocationDocumentLine;
  return core::list_fields(core::member<&R::item_id, core::as_identifier>("itemId"),
                           core::member<&R::quantity, as_stock_number>("quantity"),
                           core::member<&R::unit_cost, core::as_amount>("unitCost"));
}

namespace {

// The values are passed by position, so their order must stay branch, department, project. All
// three are optional strings, and a swap would still compile.
core::Result<core::Dims> as_document_dims(const core::Json& value) {
  DocumentDims read = TAVORO_TRY(core::as_record<DocumentDims>(value));
  return core::Dims{std::move(read.branch_id), std::move(read.department_id),
                    std::move(read.project_id)};
}

}  // namespace

// A list_fields record may also be given as an array of its members in order, so moving a line
// here changes what such an array means.
constexpr auto record_fields(core::RecordTag<LocationDocumentInput>) {
  using R = LocationDocumentInput;
  return core::list_fields(
      core::member<&R::id, core::as_identifier>("id"),
      core::member<&R::kind, core::as_word<LocationDocumentKind, kLocationDocumentKindWords>>(
          "kind"),
      core::member<&R::date, core::as_date>("date"),
      core::member<&R::dims, as_document_dims>("dims"),
      core::member<&R::location_id, core::as_identifier>("locationId"),
      core::member<&R::lines, core::as_list<core::as_record<LocationDocumentLine>>>("lines"),
      core::member<&R::counter_account_id, core::as_identifier>("counterAccountId"),
      core::member<&R::contact_id, core::as_identifier>("contactId"),
      core::member<&R::note, core::as_text>("note"));
}

namespace {

// The text of the recording that stands for this id, or nothing if the id is unused. It must order
// rows as get_location_document does, or the text compared and the result answered could come from
// different rows.
core::Result<std::optional<std::string>> recorded_text(BooksContext& books,
                                                       std::string_view document_id) {
  // NOT EXISTS is 1 for a row whose claim has not lost, so DESC puts those first, and the highest
  // rowid breaks ties.
  return query_optional_text(
      books.connection,
      "SELECT data_json FROM location_documents WHERE document_id=? ORDER BY NOT EXISTS(SELECT 1 "
      "FROM claim_losses l WHERE l.claim_id=location_documents.claim_id) DESC,rowid DESC LIMIT 1",
      {std::string(document_id)});
}

// Never returns success, so TAVORO_TRY around it always leaves the calling function.
core::Status refuse_document(std::string_view message) {
  return std::unexpected(core::invalid_input(message));
}

// Makes the movement of one line, with date, location, dims, account, contact and note taken from
// the document. Returns the movement's id.
core::Result<std::string> record_line(BooksContext& books, const LocationDocumentInput& input,
                                      const LocationDocumentLine& line) {
  StockMoveInput move;
  move.location_id = input.location_id;
  if (input.dims) move.dims = *input.dims;
  move.item_id = line.item_id;
  move.date = input.date;
  // Both receipt kinds become a purchase and only an issue becomes a discard. A new kind would
  // fall into the purchase branch unless handled here.
  move.kind = input.kind == LocationDocumentKind::RequestIssue ? StockMoveInputKind::Discard
                                                               : StockMoveInputKind::Purchase;
  move.quantity = line.quantity;
  move.unit_cost = line.unit_cost;
  move.paid_from_account_id = input.counter_account_id;
  move.contact_id = input.contact_id;
  move.note = input.note;
  const std::optional<StockMove> recorded = TAVORO_TRY(record_manual_stock_move(books, move));
  // An empty result is the answer for an item without tracked quantity. The error ends the whole
  // write, so movements of earlier lines are undone too.
  if (!recorded) return std::unexpected(core::invalid_input("Choose a tracked item"));
  return recorded->id;
}

// Must run inside a write transaction: the lookup, the claim, the movements and the row have to
// succeed or fail together.
core::Result<LocationDocumentResult> record_document_in_write(BooksContext& books,
                                                              const LocationDocumentInput& input,
                                                              const std::string& text) {
  // Comes before the checks and the claim, so a document sent again is answered without a second
  // claim or further movements.
  const std::optional<std::string> earlier = TAVORO_TRY(recorded_text(books, input.id));
  if (earlier) {
    if (*earlier != text) {
      TAVORO_TRY(refuse_document("This receipt or issue id already has different details"));
    }
    return get_location_document(books, input.id);
  }
  if (input.lines.empty() || input.lines.size() > kMostDocumentLines) {
    TAVORO_TRY(refuse_document("Enter between 1 and 500 stock lines"));
  }
  TAVORO_TRY(core::check_text_length(input.note.size(), kDocumentNoteBytes));
  // Only the test uses the trimmed note. The stored text keeps the spaces, so "GRN 12" and "GRN 12
  // " under one id are different details.
  if (trim_white_space(input.note).empty())
    TAVORO_TRY(refuse_document("Add a document reference or note"));
  const std::string key = TAVORO_TRY(claim_doc_by_kind(ClaimKind::LocationDoc, input.id));
  // The claim has to exist before the first movement, since get_location_document finds the
  // entries through stock_moves.claim_id.
  TAVORO_TRY(claim_documents(books, {key}, "stock.document", core::Json{{"id", input.id}}));
  TAVORO_TRY(set_sync_claim_doc(books, input.date));
  core::Json movement_ids = core::Json::array();
  for (const LocationDocumentLine& line : input.lines) {
    const std::string id = TAVORO_TRY(record_line(books, input, line));
    movement_ids.push_back(id);
  }
  // The row gets an id of its own because document_id can repeat: two devices may each have
  // recorded the same document under their own claims.
  const std::string row_id = TAVORO_TRY(new_id(books));
  const std::optional<std::string> claim = current_claim_id(books);
  if (!claim) return std::unexpected(core::storage_error());
  const std::string result_text = TAVORO_TRY(compact_json_text(movement_ids));
  TAVORO_TRY(sql_execute(books.connection,
                         "INSERT INTO location_documents(document_id,id,claim_id,data_json,"
                         "result_json) VALUES(?,?,?,?,?)",
                         {input.id, row_id, *claim, text, result_text}));
  // Read back from the tables instead of built here, so the first answer equals every later one,
  // including the order of entry ids.
  return get_location_document(books, input.id);
}

}  // namespace

core::Result<LocationDocumentInput> read_location_document_input(const core::Json& argument) {
  return core::read_checked_record<LocationDocumentInput>(argument);
}

// This text is stored and later compared byte for byte, so a change to names, order or the writing
// of nulls would make a stored document look different when sent again. The order of lines counts
// as well: the same two lines swapped are other details.
core::Result<std::string> location_document_text(const LocationDocumentInput& input) {
  core::Json out = core::Json::object();
  out["id"] = input.id;
  // The enum value is the index into the words, so RequestIssue, the third, gives "request_issue".
  // Both lists must keep the same order.
  out["kind"] = std::string(kLocationDocumentKindWords[static_cast<std::size_t>(input.kind)]);
  out["date"] = input.date;
  // Absent dims are written as null, while a dims object with no member set is written as an
  // object of nulls. The two texts differ.
  if (input.dims) {
    out["dims"] = core::Json{{"branchId", core::optional_json(input.dims->branch)},
                             {"departmentId", core::optional_json(input.dims->department)},
                             {"projectId", core::optional_json(input.dims->project)}};
  } else {
    out["dims"] = nullptr;
  }
  out["locationId"] = core::optional_json(input.location_id);
  core::Json lines = core::Json::array();
  for (const LocationDocumentLine& line : input.lines) {
    core::Json one = core::Json::object();
    one["itemId"] = line.item_id;
    one["quantity"] = line.quantity;
    one["unitCost"] = line.unit_cost ? core::Json(*line.unit_cost) : core::Json(nullptr);
    lines.push_back(std::move(one));
  }
  out["lines"] = std::move(lines);
  out["counterAccountId"] = input.counter_account_id;
  out["contactId"] = core::optional_json(input.contact_id);
  out["note"] = input.note;
  return compact_json_text(out);
}

core::Result<LocationDocumentResult> record_location_document(BooksContext& books,
                                                              const LocationDocumentInput& input) {
  const std::string text = TAVORO_TRY(location_document_text(input));
  LocationDocumentResult result;
  // The result is filled inside the transaction but returned only after it has succeeded; a
  // failure leaves through TAVORO_TRY.
  TAVORO_TRY(write_transaction(books, [&](BooksContext& inner) -> core::Status {
    result = TAVORO_TRY(record_document_in_write(inner, input, text));
    return {};
  }));
  return result;
}

core::Result<LocationDocumentResult> get_location_document(BooksContext& books,
                                                           std::string_view document_id) {
  const std::optional<RowMap> row = TAVORO_TRY(query_first_row(
      books.connection,
      "SELECT d.*,NOT EXISTS(SELECT 1 FROM claim_losses l WHERE l.claim_id=d.claim_id) AS "
      "effective FROM location_documents d WHERE d.document_id=? ORDER BY effective DESC,"
      "d.rowid DESC LIMIT 1",
      {std::string(document_id)}));
  if (!row) return std::unexpected(core::invalid_input(kStockDocumentNotFound));
  LocationDocumentResult result;
  result.id = std::string(document_id);
  const std::string_view stored = TAVORO_TRY(row_str(*row, "result_json"));
  const core::Json ids = core::parse_json(stored);
  // A stored value that isn't an array of strings is a storage error, never a shortened list.
  if (!ids.is_array()) return std::unexpected(core::storage_error());
  for (const core::Json& id : ids) {
    if (!id.is_string()) return std::unexpected(core::storage_error());
    result.movement_ids.push_back(id.get<std::string>());
  }
  const std::string claim = TAVORO_TRY(row_string(*row, "claim_id"));
  const auto add = [&](RowMap&& entry) -> core::Result<RowFlow> {
    std::string id = TAVORO_TRY(row_string(entry, "entry_id"));
    result.entry_ids.push_back(std::move(id));
    return RowFlow::Continue;
  };
  // Movements without an entry are left out and a shared entry appears once, sorted by id. Entry
  // ids therefore can't be matched to movement ids by position.
  TAVORO_TRY(query_each_row(books.connection,
                            "SELECT DISTINCT entry_id FROM stock_moves WHERE claim_id=? AND "
                            "entry_id IS NOT NULL ORDER BY entry_id",
                            {claim}, add));
  // Rows with a standing claim sort first, so false here means that every recording of this id has
  // lost its claim.
  result.effective = TAVORO_TRY(row_flag(*row, "effective"));
  return result;
}

core::Json serialize_location_document(const LocationDocumentResult& result) {
  core::Json out = core::Json::object();
  out["id"] = result.id;
  core::Json moves = core::Json::array();
  for (const std::string& id : result.movement_ids) moves.push_back(id);
  out["movementIds"] = std::move(moves);
  core::Json entries = core::Json::array();
  for (const std::string& id : result.entry_ids) entries.push_back(id);
  out["entryIds"] = std::move(entries);
  out["effective"] = result.effective;
  return out;
}

}  // namespace tavoro::db
