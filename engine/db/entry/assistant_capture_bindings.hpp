// Bill capture (aiBillCapture, aiBillCaptureSave): bound in the entry, which
// hands the capture the company record and the purchases' bills, both above
// the assistant, and the planner's calls for the change a save proposes.
#pragma once

#include "db/base/method_binding.hpp"

namespace tavoro::db {

BindingTable assistant_capture_bindings();

}  // namespace tavoro::db
