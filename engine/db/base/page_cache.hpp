// The page cache every connection of the process uses: SQLite's own, with the
// cache's truncation skipped when no page at or above the limit can be held.
//
// At the end of every write transaction SQLite truncates the book's cache to
// the file's size. Its cache walks only the slots a truncation can reach while
// the highest page number it has seen stays near the limit, and walks its whole
// hash table otherwise, touching every cached page. A b-tree page split that
// puts the new pages in ascending order swaps their numbers through the page
// of the file's lock byte (page 262,145 at 4 KiB pages), far above any book
// below 1 GiB, so nearly every posting into a large index made the commit walk
// the whole cache: a third of a stock movement on a book of a million
// movements, and more as the cache fills over a session. The swap leaves no
// page there; the truncation has nothing to drop, and is skipped.
#pragma once

namespace tavoro::db {

// What a cache may hold, followed from its calls: every page it holds has a
// number at most `fetched_max`, or is one of the `moved_above` pages renumbered
// above it (counted until a truncation, never less than those still held).
class PageKeyBounds {
 public:
  void fetched(unsigned key);
  void renumbered(unsigned from, unsigned to);
  // True when a truncation to pages below `limit` may drop a page.
  bool truncation_drops(unsigned limit) const;
  // After a truncation that ran: nothing at or above `limit` is held.
  void truncated(unsigned limit);

 private:
  unsigned fetched_max_ = 0;
  unsigned moved_above_ = 0;
  unsigned moved_max_ = 0;
};

// Puts the cache in place; only possible before SQLite starts, so the first
// connection opened asks and any later one finds it done. False when SQLite had
// already started (its own cache then serves, unchanged).
bool install_page_cache();

}  // namespace tavoro::db
