// Calling a public operation: the op's body is checked against its rules, turned
// into the positional arguments of its one engine method, the method is called
// through the engine entry, and its reply answered as {data, next, meta}.
#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "core/json.hpp"
#include "db/base/external_ref.hpp"
#include "db/entry/surface_args.hpp"

namespace tavoro::db {

// A nested call through the engine entry on the caller's books context.
using SurfaceEngineCall = std::function<core::Result<core::Json>(
    std::string_view method, const std::vector<core::Json>& args)>;

// The extension guard of the access gates, applied to a method with no arguments.
using SurfaceGuard = std::function<core::Status(std::string_view method)>;

// What a call needs of the open book, as narrow services.
struct SurfaceHost {
  SurfaceEngineCall call;
  SurfaceGuard extension_guard;           // none: nothing to guard
  ExternalRefLookup external_ref_lookup;  // a family's record by its externalRef
  LineVatRateFn line_vat_rate;            // the VAT rate of a line's tax class
  BooksTodayFn books_today;               // the books' date when the body has none
  bool acting_as_extension = false;       // the actor's via begins "ext:"
};

// The reply {data, next (list ops, when more rows follow), meta {op, replayed}},
// or the first refusal; the engine method's own errors pass through unchanged.
core::Result<core::Json> call_surface_op(const SurfaceHost& host, std::string_view op_name,
                                         const core::Json& body);

}  // namespace tavoro::db
