// Reading `choose_file`'s arguments and writing its answer.
#include "desktop/files/file_kind.hpp"

#include <nlohmann/json.hpp>

namespace tavoro::desktop::files {

// Unknown words, missing members and extra members come back as a failed result.
core::RecordResult<ChooseFileArgs> read_choose_file_args(const core::Json& arguments) {
  return core::read_record_detail<ChooseFileArgs>(arguments);
}

// The token goes in before the name, and the tests compare the resulting text exactly.
core::Json serialize_file_selection(const FileSelection& selection) {
  core::Json out = core::Json::object();
  out["token"] = selection.token;
  out["name"] = selection.name;
  return out;
}

}  // namespace tavoro::desktop::files
