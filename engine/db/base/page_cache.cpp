// SQLite's page cache behind a layer that follows which page numbers each cache
// can hold, so a truncation with nothing to drop never walks the cache.
#include "db/base/page_cache.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <new>

namespace tavoro::db {

// The bound only rises here. A page unpinned or renumbered away does not lower it, so it may
// overstate what is held, at the cost of a truncation that finds nothing.
void PageKeyBounds::fetched(unsigned key) {
  fetched_max_ = std::max(fetched_max_, key);
}

// Keeps the count of pages above the fetched range. With `fetched_max_` at 40, 30 to 262,145 makes
// the count 1, and 262,145 to 35 brings it back to 0.
void PageKeyBounds::renumbered(unsigned from, unsigned to) {
  // A page above the fetched range got there by a renumbering, and was counted.
  if (from > fetched_max_ && moved_above_ > 0) --moved_above_;
  if (to > fetched_max_) {
    ++moved_above_;
    moved_max_ = std::max(moved_max_, to);
  }
}

bool PageKeyBounds::truncation_drops(unsigned limit) const {
  // `limit` is the first number to drop, hence `<=`: with 40 fetched, limit 41 drops nothing and
  // limit 40 drops page 40.
  if (limit <= fetched_max_) return true;
  // `moved_max_` stays high after its page has moved back, so it counts only while some page is
  // still above the range.
  return moved_above_ > 0 && limit <= moved_max_;
}

void PageKeyBounds::truncated(unsigned limit) {
  // Every page left is below the limit; raising the bound to it is only cautious.
  fetched_max_ = limit == 0 ? 0 : limit - 1;
  moved_above_ = 0;
  moved_max_ = 0;
}

namespace {

// What SQLite holds as its opaque cache pointer. The functions below cast it back and hand `inner`
// to SQLite's own methods.
struct BoundedCache {
  sqlite3_pcache* inner;
  PageKeyBounds bounds;
};

// SQLite's own cache, read before SQLite starts and never changed after.
sqlite3_pcache_methods2 sqlite_cache{};

BoundedCache* bounded(sqlite3_pcache* cache) {
  return reinterpret_cast<BoundedCache*>(cache);
}

int cache_init(void*) {
  // The argument passed in is the layer's own null `pArg`; SQLite's cache must get the one saved
  // with its methods.
  return sqlite_cache.xInit(sqlite_cache.pArg);
}

void cache_shutdown(void*) {
  if (sqlite_cache.xShutdown != nullptr) sqlite_cache.xShutdown(sqlite_cache.pArg);
}

sqlite3_pcache* cache_create(int page_size, int extra_size, int purgeable) {
  // Allocated before the inner cache, so running out of memory here leaves no inner cache to
  // destroy.
  void* memory = sqlite3_malloc(static_cast<int>(sizeof(BoundedCache)));
  if (memory == nullptr) return nullptr;
  sqlite3_pcache* inner = sqlite_cache.xCreate(page_size, extra_size, purgeable);
  if (inner == nullptr) {
    sqlite3_free(memory);
    return nullptr;
  }
  auto* cache = new (memory) BoundedCache{inner, PageKeyBounds{}};
  return reinterpret_cast<sqlite3_pcache*>(cache);
}

void cache_size(sqlite3_pcache* cache, int pages) {
  sqlite_cache.xCachesize(bounded(cache)->inner, pages);
}

int cache_page_count(sqlite3_pcache* cache) {
  return sqlite_cache.xPagecount(bounded(cache)->inner);
}

sqlite3_pcache_page* cache_fetch(sqlite3_pcache* cache, unsigned key, int create) {
  BoundedCache* self = bounded(cache);
  sqlite3_pcache_page* page = sqlite_cache.xFetch(self->inner, key, create);
  // A null page means nothing was added to the cache, so the bound stays.
  if (page != nullptr) self->bounds.fetched(key);
  return page;
}

void cache_unpin(sqlite3_pcache* cache, sqlite3_pcache_page* page, int discard) {
  sqlite_cache.xUnpin(bounded(cache)->inner, page, discard);
}

void cache_rekey(sqlite3_pcache* cache, sqlite3_pcache_page* page, unsigned from, unsigned to) {
  BoundedCache* self = bounded(cache);
  sqlite_cache.xRekey(self->inner, page, from, to);
  self->bounds.renumbered(from, to);
}

void cache_truncate(sqlite3_pcache* cache, unsigned limit) {
  BoundedCache* self = bounded(cache);
  // A skipped truncation leaves the bounds alone; they are lowered only once the inner cache has
  // really dropped its pages.
  if (!self->bounds.truncation_drops(limit)) return;
  sqlite_cache.xTruncate(self->inner, limit);
  self->bounds.truncated(limit);
}

void cache_destroy(sqlite3_pcache* cache) {
  BoundedCache* self = bounded(cache);
  // The inner cache goes first, while the wrapper that points to it still exists.
  sqlite_cache.xDestroy(self->inner);
  self->~BoundedCache();
  sqlite3_free(self);
}

void cache_shrink(sqlite3_pcache* cache) {
  sqlite_cache.xShrink(bounded(cache)->inner);
}

bool install() {
  sqlite3_pcache_methods2 own{};
  if (sqlite3_config(SQLITE_CONFIG_GETPCACHE2, &own) != SQLITE_OK || own.xInit == nullptr) {
    return false;
  }
  // Saved before the layer is registered, because each layered method calls through it.
  sqlite_cache = own;
  const sqlite3_pcache_methods2 layered{
      .iVersion = 1,
      .pArg = nullptr,
      .xInit = cache_init,
      .xShutdown = cache_shutdown,
      .xCreate = cache_create,
      .xCachesize = cache_size,
      .xPagecount = cache_page_count,
      .xFetch = cache_fetch,
      .xUnpin = cache_unpin,
      .xRekey = cache_rekey,
      .xTruncate = cache_truncate,
      .xDestroy = cache_destroy,
      .xShrink = cache_shrink,
  };
  return sqlite3_config(SQLITE_CONFIG_PCACHE2, &layered) == SQLITE_OK;
}

}  // namespace

bool install_page_cache() {
  // The static runs install() once and keeps its answer, true or false. A second run before SQLite
  // started would read the layer back as SQLite's own cache, and its methods would then call
  // themselves.
  static const bool installed = install();
  return installed;
}

}  // namespace tavoro::db
