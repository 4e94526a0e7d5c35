// The words of the file commands' arguments: which kind of file is chosen (and so
// its one extension) and whether the grant reads or writes it; the argument
// record of `choose_file` and its answer.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/arg_record.hpp"
#include "core/enum_words.hpp"
#include "core/json.hpp"

namespace tavoro::desktop::files {

enum class FileKind : std::uint8_t { Backup, Csv, Spreadsheet, Pdf, Archive, Database };
inline constexpr std::array<std::string_view, 6> kFileKindWords{"backup", "csv",     "spreadsheet",
                                                                "pdf",    "archive", "database"};
// Without the dot, compared letter for letter.
inline constexpr std::array<std::string_view, 6> kFileKindExtensions{"tavoro", "csv", "xlsx",
                                                                     "pdf",    "zip", "sqlite"};

enum class GrantAccess : std::uint8_t { Read, Write };
inline constexpr std::array<std::string_view, 2> kGrantAccessWords{"read", "write"};

constexpr std::string_view file_kind_extension(FileKind kind) {
  return core::enum_word(kFileKindExtensions, kind);
}

// The name of the dialog's one file-type filter.
inline constexpr std::string_view kFileFilterName = "Tavoro file";

struct ChooseFileArgs {
  FileKind kind = FileKind::Backup;
  GrantAccess access = GrantAccess::Read;
  std::optional<std::string> suggested_name;

  bool operator==(const ChooseFileArgs&) const = default;
};

constexpr auto record_fields(core::RecordTag<ChooseFileArgs>) {
  using R = ChooseFileArgs;
  return core::fields(
      core::member<&R::kind, core::as_word<FileKind, kFileKindWords>>("kind"),
      core::member<&R::access, core::as_word<GrantAccess, kGrantAccessWords>>("access"),
      core::member<&R::suggested_name, core::as_text>("suggestedName"));
}

// For the command handler's argument step: an unknown word, a missing `kind` or
// `access`, or any other member is a failure it words as its argument error.
core::RecordResult<ChooseFileArgs> read_choose_file_args(const core::Json& arguments);

// The answer of `choose_file` when a file was chosen.
struct FileSelection {
  std::string token;  // the grant's UUID, lower-case hyphenated
  std::string name;   // the chosen file's name without its folder

  bool operator==(const FileSelection&) const = default;
};

// {"token": …, "name": …}, in that order.
core::Json serialize_file_selection(const FileSelection& selection);

}  // namespace tavoro::desktop::files
