// What the module switches use of installed extensions: the feature test of an
// "x." id and the switched-on extensions whose packages require a module. The
// extension layer has not landed; until it does no extension is installed.
// Also the methods the session's API key may call, which the host sets.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/error.hpp"
#include "db/base/books_context.hpp"
#include "db/base/modules.hpp"

namespace tavoro::db {

// The API key session state of an open book.
struct ApiKeySession {
  // The methods the acting API key may call; absent: the key is not narrowed.
  std::optional<std::vector<std::string>> api_key_methods;
};

inline void set_api_key_methods(BooksContext& books,
                                std::optional<std::vector<std::string>> methods) {
  books.state<ApiKeySession>().api_key_methods = std::move(methods);
}

// The methods the acting API key may call; null when it is not narrowed.
inline const std::vector<std::string>* api_key_methods(const BooksContext& books) {
  const ApiKeySession* session = books.find_state<ApiKeySession>();
  return session && session->api_key_methods ? &*session->api_key_methods : nullptr;
}

// Passes when the extension is installed, switched on and its required blocks
// are on. With none installed: MODULE_OFF naming the id.
core::Status extension_feature_enabled(BooksContext& ctx, std::string_view feature_id);

// Installed extensions that are switched on and not uninstalled, with the
// feature ids their packages require. With none installed: empty.
core::Result<std::vector<SwitchedOnExtension>> switched_on_extensions(BooksContext& ctx);

// A record type of an installed extension, with what its manifest says of it
// that callers outside the extension layer ask about.
struct ExtRecordType {
  std::string extension_id;
  std::string name;
  bool exported = false;  // the manifest declares an export of the type
};

// The installed extension's record type of that name. With none installed:
// NOT_FOUND "That list is not installed in these books.".
core::Result<ExtRecordType> load_ext_for_type(BooksContext& ctx, std::string_view record_type);

// Passes when the acting principal may run the record method on the type, else
// NO_PERMISSION "Your role cannot do this with this list. Ask the owner to give
// your role access.".
core::Status require_ext_access(BooksContext& ctx, const ExtRecordType& type,
                                std::string_view method);

}  // namespace tavoro::db
