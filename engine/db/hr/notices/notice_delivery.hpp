// Delivering the notices HR writes. No service in these books sends e-mail or
// text messages, so the person who looks after people delivers them: each
// unsent notice to a phone or an e-mail address is listed for them to send and
// then marked sent. A notice to the members holding a permission is delivered
// in the app itself: those members see it until one of them marks it read.
#pragma once

#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "db/base/method_binding.hpp"

namespace tavoro::db {

// hrNotices: the unsent notices the caller can deliver, oldest first: to one
// holding hr.edit, every one to a phone or an e-mail address; to anyone, those
// to the members of a permission they hold. It needs no grant of its own.
core::Result<core::Json> unsent_hr_notices(BooksContext& books);

// markHrNoticeSent: stamps one notice delivered, once; a notice the caller
// could not see in hrNotices is not found.
core::Result<core::Json> mark_hr_notice_sent(BooksContext& books, const core::Json& argument);

BindingTable hr_notice_bindings();

}  // namespace tavoro::db
