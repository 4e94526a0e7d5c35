// getMeta and setMeta. setMeta reads its arguments inside its write, so even a
// refused call has opened (and rolled back) one write level.
#include "db/base/meta_commands.hpp"

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "core/result.hpp"
#include "db/base/arg_readers.hpp"
#include "db/base/method_binding.hpp"
#include "db/base/store.hpp"
#include "db/base/write_transaction.hpp"

namespace tavoro::db {

static core::Result<core::Json> get_meta_command(BooksContext& books, std::string_view,
                                                 std::span<const core::Json> args) {
  const std::string key = TAVORO_TRY(require_text_value(argument_at(args, 0)));
  const std::optional<std::string> value = TAVORO_TRY(get_meta_value(books, key));
  return value ? core::Json(*value) : core::Json(nullptr);
}

static core::Result<core::Json> set_meta_command(BooksContext& books, std::string_view,
                                                 std::span<const core::Json> args) {
  const WriteBody body = [args](BooksContext& inner) -> core::Status {
    const std::string key = TAVORO_TRY(require_text_value(argument_at(args, 0)));
    const std::string value = TAVORO_TRY(require_text_value(argument_at(args, 1)));
    return set_meta_value(inner, key, value);
  };
  TAVORO_TRY(write_transaction(books, body));
  return core::Json(nullptr);
}

BindingTable meta_bindings() {
  static constexpr MethodBinding kBindings[] = {
      {"getMeta", get_meta_command},
      {"setMeta", set_meta_command},
  };
  return kBindings;
}

}  // namespace tavoro::db
