// Bodies of the journal's methods.
#include "db/books/journal/journal_commands.hpp"

#include <nlohmann/json.hpp>
#include <optional>
#include <utility>
#include <vector>

#include "core/arg_record.hpp"
#include "core/command_input.hpp"
#include "core/result.hpp"
#include "db/approvals/approvals.hpp"
#include "db/base/arg_readers.hpp"
#include "db/base/input_records.hpp"
#include "db/base/method_binding.hpp"
#include "db/base/write_transaction.hpp"
#include "db/books/journal/entry_writer.hpp"
#include "db/books/journal/journal_approval.hpp"
#include "db/books/journal/journal_range.hpp"
#include "db/books/journal/reversal.hpp"
#include "db/sales_links/sales_links.hpp"

namespace tavoro::db {

// Document dimensions as the document inputs name them, by member or as a list.
struct DocumentDims {
  std::optional<std::string> branch_id;
  std::optional<std::string> department_id;
  std::optional<std::string> project_id;
};

constexpr auto record_fields(core::RecordTag<DocumentDims>) {
  using R = DocumentDims;
  return core::list_fields(core::member<&R::branch_id, core::as_text>("branchId"),
                           core::member<&R::department_id, core::as_text>("departmentId"),
                           core::member<&R::project_id, core::as_text>("projectId"));
}

// The journal's list: a period as EntryRange reads it and, with `limit`, one
// page of it counted from the newest entry; or, with `ids`, the entries of
// those ids and those that reverse them, which a change's planning and checks
// read rather than a period that grows with the book.
struct EntryListQuery {
  std::optional<std::vector<std::string>> ids;
  std::optional<std::string> from;
  std::optional<std::string> to;
  std::optional<std::uint32_t> limit;
  std::optional<std::uint64_t> offset;

  bool operator==(const EntryListQuery&) const = default;
};

constexpr auto record_fields(core::RecordTag<EntryListQuery>) {
  using R = EntryListQuery;
  return core::list_fields(core::member<&R::ids, core::as_text_list>("ids"),
                           core::member<&R::from, core::as_date>("from"),
                           core::member<&R::to, core::as_date>("to"),
                           core::member<&R::limit, core::as_int<std::uint32_t>>("limit"),
                           core::member<&R::offset, core::as_row_offset>("offset"));
}

namespace {

// The second argument of postEntry: null, or the defaults of every line, named
// as journal lines name them ({branch, department, project}) or as the document
// inputs do ({branchId, departmentId, projectId}, or the three in a list).
core::Result<std::optional<core::Dims>> read_default_dims(const core::Json& argument) {
  TAVORO_TRY(core::check_command_input(argument));
  if (argument.is_null()) return std::nullopt;
  if (auto dims = core::read_record<core::Dims>(argument)) return std::move(*dims);
  DocumentDims given = TAVORO_TRY(core::read_record<DocumentDims>(argument));
  return core::Dims{std::move(given.branch_id), std::move(given.department_id),
                    std::move(given.project_id)};
}

void take_missing(std::optional<std::string>& own, const std::optional<std::string>& fallback) {
  if (!own) own = fallback;
}

void apply_default_dims(EntryDraft& draft, const core::Dims& defaults) {
  for (core::JournalLine& line : draft.lines) {
    take_missing(line.dims.branch, defaults.branch);
    take_missing(line.dims.department, defaults.department);
    take_missing(line.dims.project, defaults.project);
  }
}

// The command has checked the reversal shape and the dimensions and met the
// approval policy itself (it holds a journal rather than refusing it), so the
// writer is not asked to do either again.
core::Result<core::Json> post_and_reply(BooksContext& books, PostingFacts& facts,
                                        EntryDraft draft) {
  const JournalEntry posted = TAVORO_TRY(post_checked_in_write(books, facts, std::move(draft)));
  return serialize_entry(posted);
}

bool names_a_document(const EntryDraft& draft) {
  return draft.source_ref.has_value() || draft.reverses_id.has_value();
}

// A line's contact is sealed into the entry for good, so it must name a contact
// of the book; asked inside the write that stores (or holds) the entry.
core::Status check_line_contacts(BooksContext& books, const EntryDraft& draft) {
  for (const core::JournalLine& line : draft.lines) {
    if (!line.contact_id) continue;
    const bool known = TAVORO_TRY(contact_exists(books, *line.contact_id));
    if (!known) return std::unexpected(core::invalid_input("Contact not found"));
  }
  return {};
}

core::Result<core::Json> post_or_hold(BooksContext& books, PostingFacts& facts, EntryDraft draft) {
  if (draft.source != core::EntrySource::Opening) {
    const core::Amount total = TAVORO_TRY(journal_debit_total(draft.lines));
    const auto policy = TAVORO_TRY(find_approval_policy(books, "journal", total, std::nullopt));
    if (policy) return hold_journal_for_approval(books, draft);
  }
  return post_and_reply(books, facts, std::move(draft));
}

// The draft of postEntry's arguments, its line defaults applied.
core::Result<EntryDraft> read_post_entry_args(std::span<const core::Json> args) {
  EntryDraft draft = TAVORO_TRY(read_checked_entry_draft_arg(argument_at(args, 0)));
  const std::optional<core::Dims> defaults = TAVORO_TRY(read_default_dims(argument_at(args, 1)));
  if (defaults) apply_default_dims(draft, *defaults);
  return draft;
}

core::Result<core::Json> post_read_entry(BooksContext& books, PostingFacts& facts,
                                         EntryDraft draft) {
  TAVORO_TRY(check_reversal_lines(books, draft, facts));
  const core::EntrySource source = draft.source;
  if (names_a_document(draft) ||
      (source != core::EntrySource::Manual && source != core::EntrySource::Transfer &&
       source != core::EntrySource::Opening)) {
    return std::unexpected(
        core::invalid_input("Use the document's own action to record or reverse it"));
  }
  TAVORO_TRY(check_line_contacts(books, draft));
  return post_or_hold(books, facts, std::move(draft));
}

}  // namespace

core::Result<core::Json> post_entry_in_write(BooksContext& books, PostingFacts& facts,
                                             std::span<const core::Json> args) {
  EntryDraft draft = TAVORO_TRY(read_post_entry_args(args));
  return post_read_entry(books, facts, std::move(draft));
}

// The draft is read before the write opens, so a draft that does not read never
// takes the write lock.
static core::Result<core::Json> post_entry_command(BooksContext& books, std::string_view,
                                                   std::span<const core::Json> args) {
  EntryDraft draft = TAVORO_TRY(read_post_entry_args(args));
  core::Json reply;
  const WriteBody body = [&](BooksContext& inner) -> core::Status {
    PostingFacts facts;
    reply = TAVORO_TRY(post_read_entry(inner, facts, std::move(draft)));
    return {};
  };
  TAVORO_TRY(write_transaction(books, body));
  return reply;
}

static core::Result<core::Json> reverse_entry_command(BooksContext& books, std::string_view,
                                                      std::span<const core::Json> args) {
  const std::string entry_id = TAVORO_TRY(parse_id_arg(argument_at(args, 0)));
  const std::optional<std::string> date =
      TAVORO_TRY(core::read_checked_value<core::as_optional<core::as_date>>(argument_at(args, 1)));
  const JournalEntry reversal = TAVORO_TRY(guard_manual_reversal(books, entry_id, date));
  return serialize_entry(reversal);
}

static core::Result<core::Json> list_entries_command(BooksContext& books, std::string_view,
                                                     std::span<const core::Json> args) {
  const EntryListQuery query =
      TAVORO_TRY(core::read_checked_record<EntryListQuery>(argument_at(args, 0)));
  core::Json entries = core::Json::array();
  if (query.ids) {
    if (query.from || query.to || query.limit || query.offset) {
      return std::unexpected(core::invalid_input("Give the entries' ids or a period, not both"));
    }
    const std::vector<JournalEntry> named = TAVORO_TRY(list_entries_of_ids(books, *query.ids));
    for (const JournalEntry& entry : named) entries.push_back(serialize_entry(entry));
    return entries;
  }
  if (!query.limit) {
    const std::vector<JournalEntry> all =
        TAVORO_TRY(list_entries_in_range(books, query.from, query.to));
    for (const JournalEntry& entry : all) entries.push_back(serialize_entry(entry));
    return entries;
  }
  const EntryPage page = TAVORO_TRY(
      list_entry_page(books, query.from, query.to, *query.limit, query.offset.value_or(0)));
  for (const JournalEntry& entry : page.entries) entries.push_back(serialize_entry(entry));
  core::Json reply = core::Json::object();
  reply["entries"] = std::move(entries);
  reply["total"] = page.total;
  return reply;
}

static core::Result<core::Json> verify_chain_command(BooksContext& books, std::string_view,
                                                     std::span<const core::Json>) {
  const std::optional<BookBreak> broken = TAVORO_TRY(verify_chain(books));
  return serialize_chain_result(broken);
}

BindingTable journal_bindings() {
  static constexpr MethodBinding kBindings[] = {
      {"listEntries", list_entries_command},
      {"reverseEntry", reverse_entry_command},
      {"verifyChain", verify_chain_command},
      {"postEntry", post_entry_command},
  };
  return kBindings;
}

}  // namespace tavoro::db
