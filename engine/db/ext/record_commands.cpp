// The record methods that act on one record: xrCreate, xrUpdate, xrGet,
// xrTransition, xrSubmit and xrDiscard. Each reads its arguments, runs its
// operation and replies with the record as the caller may see it now.
#include <nlohmann/json.hpp>

#include "core/arg_record.hpp"
#include "db/base/arg_readers.hpp"
#include "db/base/input_records.hpp"
#include "db/ext/ext.hpp"
#include "db/ext/record_internals.hpp"

namespace tavoro::db {
namespace {

// Checks the shape only: null, an array or a text is refused, while the keys and values inside are
// passed on unread for the later field checks.
core::Result<core::Json> as_fields_object(const core::Json& value) {
  if (!value.is_object()) return std::unexpected(core::fields_error());
  return value;
}

}  // namespace

// The return type is deduced, so this definition has to come before the code that reads the input.
// It also stands outside the unnamed namespaces, since argument-dependent lookup on the tag does
// not search those.
constexpr auto record_fields(core::RecordTag<XrCreateInput>) {
  using R = XrCreateInput;
  return core::list_fields(
      core::member<&R::id, core::as_text>("id"), core::member<&R::type, core::as_text>("type"),
      core::member<&R::fields, as_fields_object>("fields"),
      core::member<&R::dims, core::as_optional<core::as_record<core::Dims>>>("dims"));
}

// Takes no type, unlike a create: the id is all the caller sends to say which record is meant.
constexpr auto record_fields(core::RecordTag<XrUpdateInput>) {
  using R = XrUpdateInput;
  return core::list_fields(
      core::member<&R::id, core::as_text>("id"),
      core::member<&R::fields, as_fields_object>("fields"),
      core::member<&R::dims, core::as_optional<core::as_record<core::Dims>>>("dims"));
}

constexpr auto record_fields(core::RecordTag<XrTransitionInput>) {
  using R = XrTransitionInput;
  return core::list_fields(core::member<&R::id, core::as_text>("id"),
                           core::member<&R::action, core::as_text>("action"),
                           core::member<&R::note, core::as_optional<core::as_text>>("note"));
}

namespace {

// The whole input is one object in the first argument. A field that does not read ends the method
// before its operation starts.
template <class Input>
core::Result<Input> read_xr_method_input(std::span<const core::Json> args) {
  return core::read_record<Input>(argument_at(args, 0));
}

// The shared last step of all six methods: an error goes back unchanged, and a record is turned
// into its reply in this one place.
core::Result<core::Json> xr_record_reply_of(core::Result<XrRecord> record) {
  if (!record) return std::unexpected(std::move(record).error());
  return xr_record_reply(*record);
}

// The unnamed text parameter is not used here; it is kept so that the six bodies share the one
// signature the binding table needs.
core::Result<core::Json> xr_create_body(BooksContext& books, std::string_view,
                                        std::span<const core::Json> args) {
  const XrCreateInput input = TAVORO_TRY(read_xr_method_input<XrCreateInput>(args));
  return xr_record_reply_of(check_xr_create(books, input));
}

core::Result<core::Json> xr_update_body(BooksContext& books, std::string_view,
                                        std::span<const core::Json> args) {
  const XrUpdateInput input = TAVORO_TRY(read_xr_method_input<XrUpdateInput>(args));
  return xr_record_reply_of(check_xr_update(books, input));
}

// The first argument is the id itself as text, not an object holding it; submit and discard take
// theirs the same way.
core::Result<core::Json> xr_get_body(BooksContext& books, std::string_view,
                                     std::span<const core::Json> args) {
  const std::string id = TAVORO_TRY(require_text_value(argument_at(args, 0)));
  return xr_record_reply_of(read_xr_type_access(books, id));
}

// Reads an object because the action goes along with the id, and the note is optional at this
// point. Whether the action may be taken is left to the operation.
core::Result<core::Json> xr_transition_body(BooksContext& books, std::string_view,
                                            std::span<const core::Json> args) {
  const XrTransitionInput input = TAVORO_TRY(read_xr_method_input<XrTransitionInput>(args));
  return xr_record_reply_of(check_xr_person_transition(books, input));
}

core::Result<core::Json> xr_submit_body(BooksContext& books, std::string_view,
                                        std::span<const core::Json> args) {
  const std::string id = TAVORO_TRY(require_text_value(argument_at(args, 0)));
  return xr_record_reply_of(submit_xr_by_id(books, id));
}

core::Result<core::Json> xr_discard_body(BooksContext& books, std::string_view,
                                         std::span<const core::Json> args) {
  const std::string id = TAVORO_TRY(require_text_value(argument_at(args, 0)));
  const core::Json& note_arg = argument_at(args, 1);
  std::optional<std::string> note;
  // A null second argument means no note. Anything else has to read as text, so a number in its
  // place ends the call with an error before the discard is tried.
  if (!note_arg.is_null()) note = TAVORO_TRY(require_text_value(note_arg));
  return xr_record_reply_of(check_xr_discard(books, id, note));
}

}  // namespace

// The table is static, so the span returned stays valid after the call; a plain local array would
// leave it dangling. A new record method needs its entry here as well as a body.
std::span<const MethodBinding> xr_record_bindings() {
  static constexpr MethodBinding kRecordCommands[] = {
      {"xrCreate", xr_create_body}, {"xrUpdate", xr_update_body},
      {"xrGet", xr_get_body},       {"xrTransition", xr_transition_body},
      {"xrSubmit", xr_submit_body}, {"xrDiscard", xr_discard_body},
  };
  return kRecordCommands;
}

}  // namespace tavoro::db
