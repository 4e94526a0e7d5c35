/*
 * Reads a catalogue's JSON text into Capabilities, then replaces its roles and blocks with the
 * engine's own tables.
 */
#include "ext/catalogue/builtin_catalogue.hpp"

#include "core/registry.hpp"

namespace tavoro::ext {

core::Result<Capabilities> load_catalogue_text(std::string_view text,
                                               std::span<const BlockInfo> engine_modules) {
  ReadResult<Capabilities> read = read_capabilities_text(text);
  if (!read) return std::unexpected(core::storage_error());
  Capabilities catalogue = std::move(*read);
  // The loop below appends, so without this the text's own roles would stay in front of the
  // built-in ones.
  catalogue.roles.clear();
  for (const core::BuiltinRole& role : core::builtin_roles()) {
    catalogue.roles.emplace_back(role.name);
  }
  catalogue.blocks.assign(engine_modules.begin(), engine_modules.end());
  return catalogue;
}

core::Result<Capabilities> load_catalogue(std::span<const BlockInfo> engine_modules) {
  return load_catalogue_text(builtin_catalogue_text(), engine_modules);
}

}  // namespace tavoro::ext
