// SQLite's storage in the browser engine module: the one VFS of a build with
// SQLITE_OS_OTHER, registered as the default in sqlite3_os_init, which SQLite
// calls while it initialises. Named files go to the host through the
// "tavoro_files" imports (a memory map, or the origin-private file system's
// synchronous handles in the page's worker), called synchronously; files SQLite
// asks for without a name (statement journals, sorter spill) live in this
// module's heap and never reach the host. Locks are no-ops: the worker's Web
// Lock keeps every other tab away from the book, and this module holds one
// connection per file. There is no shared memory, so WAL runs only under
// locking_mode=EXCLUSIVE (its index in the heap). The books open through the
// VFS that gathers a WAL's writes over this one (db/base/wal_gather_vfs.hpp):
// each host write costs about the same whatever its size. Built only for
// wasm32.
//
// Imports of module "tavoro_files" (pointers are addresses in this module's
// memory; offsets and sizes are f64 holding whole numbers below 2^53):
//   open(name_ptr, name_len, create: i32) -> i32   handle > 0, or 0 (missing
//                                                   and not create, or full)
//   close(handle)
//   size(handle) -> f64
//   read(handle, ptr, len, offset: f64) -> i32     bytes read (short at the
//                                                   end), or -1
//   write(handle, ptr, len, offset: f64) -> i32    0, -2 storage full, -1
//   truncate(handle, size: f64) -> i32             0 or -1
//   sync(handle) -> i32                            0 or -1
//   exists(name_ptr, name_len) -> i32              1 when it holds a byte
//   remove(name_ptr, name_len) -> i32              0 (also when missing) or -1
#include <sqlite3.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <new>
#include <span>
#include <vector>

#include "wasm/secure_random.hpp"

extern "C" {
__attribute__((import_module("tavoro_files"), import_name("open"))) std::int32_t tavoro_files_open(
    const char* name, std::uint32_t name_length, std::int32_t create);
__attribute__((import_module("tavoro_files"), import_name("close"))) void tavoro_files_close(
    std::int32_t handle);
__attribute__((import_module("tavoro_files"), import_name("size"))) double tavoro_files_size(
    std::int32_t handle);
__attribute__((import_module("tavoro_files"), import_name("read"))) std::int32_t tavoro_files_read(
    std::int32_t handle, void* data, std::uint32_t length, double offset);
__attribute__((import_module("tavoro_files"), import_name("write"))) std::int32_t
tavoro_files_write(std::int32_t handle, const void* data, std::uint32_t length, double offset);
__attribute__((import_module("tavoro_files"), import_name("truncate"))) std::int32_t
tavoro_files_truncate(std::int32_t handle, double size);
__attribute__((import_module("tavoro_files"), import_name("sync"))) std::int32_t tavoro_files_sync(
    std::int32_t handle);
__attribute__((import_module("tavoro_files"), import_name("exists"))) std::int32_t
tavoro_files_exists(const char* name, std::uint32_t name_length);
__attribute__((import_module("tavoro_files"), import_name("remove"))) std::int32_t
tavoro_files_remove(const char* name, std::uint32_t name_length);
}

namespace {

constexpr int kMaxPathname = 512;
constexpr int kSectorSize = 4096;
constexpr std::int32_t kStorageFull = -2;

using HeapBytes = std::vector<unsigned char>;

// SQLite allocates szOsFile bytes and hands them to xOpen uninitialised; xOpen
// fills every field. A named file has a host handle; a file without a name has
// its bytes in the heap.
struct BooksFile {
  sqlite3_file base;
  std::int32_t handle;
  HeapBytes* heap;
};

BooksFile& file_of(sqlite3_file* file) {
  return *reinterpret_cast<BooksFile*>(file);
}

std::uint32_t name_length(const char* name) {
  return static_cast<std::uint32_t>(std::strlen(name));
}

// ---- files in the heap -----------------------------------------------------

int heap_read(HeapBytes& heap, void* data, int amount, sqlite3_int64 offset) {
  const auto start = static_cast<std::size_t>(offset);
  const auto wanted = static_cast<std::size_t>(amount);
  const std::size_t available = start < heap.size() ? heap.size() - start : 0;
  const std::size_t got = available < wanted ? available : wanted;
  if (got > 0) std::memcpy(data, heap.data() + start, got);
  if (got == wanted) return SQLITE_OK;
  std::memset(static_cast<unsigned char*>(data) + got, 0, wanted - got);
  return SQLITE_IOERR_SHORT_READ;
}

int heap_write(HeapBytes& heap, const void* data, int amount, sqlite3_int64 offset) {
  const auto start = static_cast<std::size_t>(offset);
  const auto length = static_cast<std::size_t>(amount);
  if (heap.size() < start + length) heap.resize(start + length);
  std::memcpy(heap.data() + start, data, length);
  return SQLITE_OK;
}

int host_write(std::int32_t handle, const void* data, std::size_t amount, sqlite3_int64 offset) {
  const std::int32_t written = tavoro_files_write(handle, data, static_cast<std::uint32_t>(amount),
                                                  static_cast<double>(offset));
  if (written == 0) return SQLITE_OK;
  return written == kStorageFull ? SQLITE_FULL : SQLITE_IOERR_WRITE;
}

// ---- the file methods ------------------------------------------------------

int books_close(sqlite3_file* file) {
  BooksFile& books = file_of(file);
  if (books.heap != nullptr) {
    delete books.heap;
    books.heap = nullptr;
    return SQLITE_OK;
  }
  if (books.handle > 0) {
    tavoro_files_close(books.handle);
    books.handle = 0;
  }
  return SQLITE_OK;
}

int books_read(sqlite3_file* file, void* data, int amount, sqlite3_int64 offset) {
  BooksFile& books = file_of(file);
  if (books.heap != nullptr) return heap_read(*books.heap, data, amount, offset);
  const std::int32_t got = tavoro_files_read(books.handle, data, static_cast<std::uint32_t>(amount),
                                             static_cast<double>(offset));
  if (got < 0 || got > amount) return SQLITE_IOERR_READ;
  if (got == amount) return SQLITE_OK;
  // SQLite relies on the unread rest being zeros.
  std::memset(static_cast<unsigned char*>(data) + got, 0, static_cast<std::size_t>(amount - got));
  return SQLITE_IOERR_SHORT_READ;
}

int books_write(sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset) {
  BooksFile& books = file_of(file);
  if (books.heap != nullptr) return heap_write(*books.heap, data, amount, offset);
  return host_write(books.handle, data, static_cast<std::size_t>(amount), offset);
}

int books_truncate(sqlite3_file* file, sqlite3_int64 size) {
  BooksFile& books = file_of(file);
  if (books.heap != nullptr) {
    if (static_cast<std::size_t>(size) < books.heap->size()) {
      books.heap->resize(static_cast<std::size_t>(size));
    }
    return SQLITE_OK;
  }
  return tavoro_files_truncate(books.handle, static_cast<double>(size)) == 0
             ? SQLITE_OK
             : SQLITE_IOERR_TRUNCATE;
}

int books_sync(sqlite3_file* file, int) {
  BooksFile& books = file_of(file);
  if (books.heap != nullptr) return SQLITE_OK;
  return tavoro_files_sync(books.handle) == 0 ? SQLITE_OK : SQLITE_IOERR_FSYNC;
}

int books_file_size(sqlite3_file* file, sqlite3_int64* size) {
  BooksFile& books = file_of(file);
  if (books.heap != nullptr) {
    *size = static_cast<sqlite3_int64>(books.heap->size());
    return SQLITE_OK;
  }
  const double bytes = tavoro_files_size(books.handle);
  if (!(bytes >= 0)) return SQLITE_IOERR_FSTAT;
  *size = static_cast<sqlite3_int64>(bytes);
  return SQLITE_OK;
}

int books_lock(sqlite3_file*, int) {
  return SQLITE_OK;
}

int books_check_reserved_lock(sqlite3_file*, int* reserved) {
  *reserved = 0;
  return SQLITE_OK;
}

int books_file_control(sqlite3_file*, int, void*) {
  return SQLITE_NOTFOUND;
}

int books_sector_size(sqlite3_file*) {
  return kSectorSize;
}

// As the native build's files: a write never damages bytes around it.
int books_device_characteristics(sqlite3_file*) {
  return SQLITE_IOCAP_POWERSAFE_OVERWRITE;
}

const sqlite3_io_methods kBooksIoMethods = {
    1,  // no shared memory, no memory mapping
    books_close,
    books_read,
    books_write,
    books_truncate,
    books_sync,
    books_file_size,
    books_lock,
    books_lock,
    books_check_reserved_lock,
    books_file_control,
    books_sector_size,
    books_device_characteristics,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

// ---- the VFS methods -------------------------------------------------------

int books_open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* out_flags) {
  BooksFile& books = file_of(file);
  books.base.pMethods = nullptr;
  books.handle = 0;
  books.heap = nullptr;
  if (name == nullptr) {
    books.heap = new (std::nothrow) HeapBytes();
    if (books.heap == nullptr) return SQLITE_NOMEM;
  } else {
    const std::int32_t create = (flags & SQLITE_OPEN_CREATE) != 0 ? 1 : 0;
    books.handle = tavoro_files_open(name, name_length(name), create);
    if (books.handle <= 0) return SQLITE_CANTOPEN;
  }
  books.base.pMethods = &kBooksIoMethods;
  if (out_flags != nullptr) *out_flags = flags;
  return SQLITE_OK;
}

int books_delete(sqlite3_vfs*, const char* name, int) {
  return tavoro_files_remove(name, name_length(name)) == 0 ? SQLITE_OK : SQLITE_IOERR_DELETE;
}

int books_access(sqlite3_vfs*, const char* name, int, int* result) {
  *result = tavoro_files_exists(name, name_length(name)) == 1 ? 1 : 0;
  return SQLITE_OK;
}

// The host's names are already whole: the business's folder and the file.
int books_full_pathname(sqlite3_vfs*, const char* name, int out_size, char* out) {
  const std::size_t length = std::strlen(name);
  if (length + 1 > static_cast<std::size_t>(out_size)) return SQLITE_CANTOPEN;
  std::memcpy(out, name, length + 1);
  return SQLITE_OK;
}

int books_randomness(sqlite3_vfs*, int size, char* out) {
  static const auto fill = tavoro::wasm::secure_random_fill();
  fill(std::span(reinterpret_cast<std::uint8_t*>(out), static_cast<std::size_t>(size)));
  return size;
}

// Nothing else runs in the module meanwhile, so waiting cannot free a lock.
int books_sleep(sqlite3_vfs*, int microseconds) {
  return microseconds;
}

// Milliseconds since noon of 24 November 4714 BC (Julian day 0), as SQLite wants.
int books_current_time_int64(sqlite3_vfs*, sqlite3_int64* now) {
  using namespace std::chrono;
  constexpr sqlite3_int64 kUnixEpochJulianMs = 210'866'760'000'000;
  const auto unix_ms = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
  *now = kUnixEpochJulianMs + static_cast<sqlite3_int64>(unix_ms);
  return SQLITE_OK;
}

int books_current_time(sqlite3_vfs* vfs, double* now) {
  sqlite3_int64 ms = 0;
  books_current_time_int64(vfs, &ms);
  *now = static_cast<double>(ms) / 86'400'000.0;
  return SQLITE_OK;
}

int books_last_error(sqlite3_vfs*, int, char*) {
  return 0;
}

sqlite3_vfs books_vfs = {
    2,
    static_cast<int>(sizeof(BooksFile)),
    kMaxPathname,
    nullptr,
    "tavoro-books",
    nullptr,
    books_open,
    books_delete,
    books_access,
    books_full_pathname,
    nullptr,  // no extensions are ever loaded (SQLITE_OMIT_LOAD_EXTENSION)
    nullptr,
    nullptr,
    nullptr,
    books_randomness,
    books_sleep,
    books_current_time,
    books_last_error,
    books_current_time_int64,
    nullptr,
    nullptr,
    nullptr,
};

}  // namespace

extern "C" {

int sqlite3_os_init() {
  return sqlite3_vfs_register(&books_vfs, 1);
}

int sqlite3_os_end() {
  return SQLITE_OK;
}

}  // extern "C"
