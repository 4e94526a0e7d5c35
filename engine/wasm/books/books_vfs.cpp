// SQLite's storage in the browser engine module: the one VFS of a build with
// SQLITE_OS_OTHER, registered as the default in sqlite3_os_init, which SQLite
// calls while it initialises. Named files go to the host through the
// "tavoro_files" imports (a memory map, or the origin-private file system's
// synchronous handles in the page's worker), called synchronously; files SQLite
// asks for without a name (statement journals, sorter spill) live in this
// module's heap and never reach the host. Locks are no-ops: the worker's Web
// Lock keeps every other tab away from the book, and this module holds one
// connection per file. There is no shared memory, so WAL runs only under
// locking_mode=EXCLUSIVE (its index in the heap). Built only for wasm32.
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

// Each host write costs about the same whatever its size, and SQLite writes a
// WAL frame as two writes (its 24-byte header, then the page), some seventy a
// commit. So the WAL's writes gather in one run of contiguous bytes that goes
// to the host in one write: when the page of a frame whose header carries a
// commit size is written (inside that same xWrite, so a failed host write is
// that commit's failure and nothing committed is left waiting), and before
// anything that could see past the run (a read, size, truncate, sync, file
// control or close) or a write elsewhere. Only writes shaped like the WAL's
// header and frames, of the page size its header gives, gather; anything else
// writes the run out and goes straight to the host.
struct WalRun {
  static constexpr std::size_t kCapacity = 1 << 20;
  unsigned char bytes[kCapacity];
  std::size_t length = 0;
  sqlite3_int64 start = 0;
  std::uint32_t page_size = 0;     // 0 until a WAL header is read or written
  sqlite3_int64 commit_page = -1;  // where the page of a commit frame goes
};

// SQLite allocates szOsFile bytes and hands them to xOpen uninitialised; xOpen
// fills every field. A named file has a host handle; a file without a name has
// its bytes in the heap; a WAL file also has its run of writes.
struct BooksFile {
  sqlite3_file base;
  std::int32_t handle;
  HeapBytes* heap;
  WalRun* wal;
};

BooksFile& file_of(sqlite3_file* file) {
  return *reinterpret_cast<BooksFile*>(file);
}

std::uint32_t name_length(const char* name) {
  return static_cast<std::uint32_t>(std::strlen(name));
}

bool ends_with_wal(const char* name) {
  const std::size_t length = std::strlen(name);
  return length >= 4 && std::strcmp(name + length - 4, "-wal") == 0;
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

// ---- the WAL's run of writes -----------------------------------------------

constexpr sqlite3_int64 kWalHeaderSize = 32;
constexpr sqlite3_int64 kFrameHeaderSize = 24;

std::uint32_t big_endian_32(const unsigned char* bytes) {
  return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
         (std::uint32_t{bytes[2]} << 8) | std::uint32_t{bytes[3]};
}

// The page size of a WAL header, or 0 when the bytes are not one.
std::uint32_t wal_header_page_size(const unsigned char* header) {
  const std::uint32_t magic = big_endian_32(header);
  if (magic != 0x377f0682 && magic != 0x377f0683) return 0;
  const std::uint32_t page_size = big_endian_32(header + 8);
  const bool power_of_two = (page_size & (page_size - 1)) == 0;
  return power_of_two && page_size >= 512 && page_size <= 65536 ? page_size : 0;
}

int host_write(std::int32_t handle, const void* data, std::size_t amount, sqlite3_int64 offset) {
  const std::int32_t written = tavoro_files_write(handle, data, static_cast<std::uint32_t>(amount),
                                                  static_cast<double>(offset));
  if (written == 0) return SQLITE_OK;
  return written == kStorageFull ? SQLITE_FULL : SQLITE_IOERR_WRITE;
}

// A failed run is dropped with its failure: SQLite undoes the frames it held.
int flush_run(BooksFile& books) {
  if (books.wal == nullptr || books.wal->length == 0) return SQLITE_OK;
  WalRun& run = *books.wal;
  const int rc = host_write(books.handle, run.bytes, run.length, run.start);
  run.length = 0;
  run.commit_page = -1;
  return rc;
}

enum class WalWrite { Header, FrameHeader, Page, Other };

WalWrite wal_write_kind(const WalRun& run, const unsigned char* data, int amount,
                        sqlite3_int64 offset) {
  if (offset == 0 && amount == kWalHeaderSize) {
    return wal_header_page_size(data) != 0 ? WalWrite::Header : WalWrite::Other;
  }
  if (run.page_size == 0 || offset < kWalHeaderSize) return WalWrite::Other;
  const sqlite3_int64 frame = kFrameHeaderSize + run.page_size;
  const sqlite3_int64 in_frames = offset - kWalHeaderSize;
  if (amount == kFrameHeaderSize && in_frames % frame == 0) return WalWrite::FrameHeader;
  if (static_cast<std::uint32_t>(amount) == run.page_size &&
      in_frames % frame == kFrameHeaderSize) {
    return WalWrite::Page;
  }
  return WalWrite::Other;
}

int wal_write(BooksFile& books, const void* data, int amount, sqlite3_int64 offset) {
  WalRun& run = *books.wal;
  const auto* bytes = static_cast<const unsigned char*>(data);
  WalWrite kind = wal_write_kind(run, bytes, amount, offset);
  const bool commits = kind == WalWrite::Page && offset == run.commit_page;
  // The page of a commit frame must follow its header; anything else is not a
  // pattern to gather.
  if (run.commit_page >= 0 && !commits) kind = WalWrite::Other;
  const auto length = static_cast<std::size_t>(amount);
  const bool contiguous =
      run.length == 0 || offset == run.start + static_cast<sqlite3_int64>(run.length);
  if (kind == WalWrite::Other || !contiguous || run.length + length > WalRun::kCapacity) {
    if (const int rc = flush_run(books); rc != SQLITE_OK) return rc;
  }
  if (offset == 0 && amount == kWalHeaderSize) run.page_size = wal_header_page_size(bytes);
  if (kind == WalWrite::Other) {
    const int rc = host_write(books.handle, data, length, offset);
    // Whatever came before, the page after a commit frame's header is written
    // out with it.
    run.commit_page = -1;
    if (rc == SQLITE_OK && amount == kFrameHeaderSize && big_endian_32(bytes + 4) != 0) {
      run.commit_page = offset + kFrameHeaderSize;
    }
    return rc;
  }
  if (run.length == 0) run.start = offset;
  std::memcpy(run.bytes + run.length, data, length);
  run.length += length;
  // Bytes 4..7 of a frame header: the book's size in pages after a commit.
  if (kind == WalWrite::FrameHeader && big_endian_32(bytes + 4) != 0) {
    run.commit_page = offset + kFrameHeaderSize;
  }
  return commits ? flush_run(books) : SQLITE_OK;
}

// ---- the file methods ------------------------------------------------------

int books_close(sqlite3_file* file) {
  BooksFile& books = file_of(file);
  if (books.heap != nullptr) {
    delete books.heap;
    books.heap = nullptr;
    return SQLITE_OK;
  }
  const int rc = flush_run(books);
  delete books.wal;
  books.wal = nullptr;
  if (books.handle > 0) {
    tavoro_files_close(books.handle);
    books.handle = 0;
  }
  return rc;
}

int books_read(sqlite3_file* file, void* data, int amount, sqlite3_int64 offset) {
  BooksFile& books = file_of(file);
  if (books.heap != nullptr) return heap_read(*books.heap, data, amount, offset);
  if (const int rc = flush_run(books); rc != SQLITE_OK) return rc;
  const std::int32_t got = tavoro_files_read(books.handle, data, static_cast<std::uint32_t>(amount),
                                             static_cast<double>(offset));
  if (got < 0 || got > amount) return SQLITE_IOERR_READ;
  if (got == amount) {
    // Recovery reads the header of a WAL it finds: its frames then follow.
    if (books.wal != nullptr && offset == 0 && amount >= kWalHeaderSize) {
      books.wal->page_size = wal_header_page_size(static_cast<const unsigned char*>(data));
    }
    return SQLITE_OK;
  }
  // SQLite relies on the unread rest being zeros.
  std::memset(static_cast<unsigned char*>(data) + got, 0, static_cast<std::size_t>(amount - got));
  return SQLITE_IOERR_SHORT_READ;
}

int books_write(sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset) {
  BooksFile& books = file_of(file);
  if (books.heap != nullptr) return heap_write(*books.heap, data, amount, offset);
  if (books.wal != nullptr) return wal_write(books, data, amount, offset);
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
  if (const int rc = flush_run(books); rc != SQLITE_OK) return rc;
  return tavoro_files_truncate(books.handle, static_cast<double>(size)) == 0
             ? SQLITE_OK
             : SQLITE_IOERR_TRUNCATE;
}

int books_sync(sqlite3_file* file, int) {
  BooksFile& books = file_of(file);
  if (books.heap != nullptr) return SQLITE_OK;
  if (const int rc = flush_run(books); rc != SQLITE_OK) return rc;
  return tavoro_files_sync(books.handle) == 0 ? SQLITE_OK : SQLITE_IOERR_FSYNC;
}

int books_file_size(sqlite3_file* file, sqlite3_int64* size) {
  BooksFile& books = file_of(file);
  if (books.heap != nullptr) {
    *size = static_cast<sqlite3_int64>(books.heap->size());
    return SQLITE_OK;
  }
  if (const int rc = flush_run(books); rc != SQLITE_OK) return rc;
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

int books_file_control(sqlite3_file* file, int, void*) {
  BooksFile& books = file_of(file);
  if (const int rc = flush_run(books); rc != SQLITE_OK) return rc;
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
  books.wal = nullptr;
  if (name == nullptr) {
    books.heap = new (std::nothrow) HeapBytes();
    if (books.heap == nullptr) return SQLITE_NOMEM;
  } else {
    const std::int32_t create = (flags & SQLITE_OPEN_CREATE) != 0 ? 1 : 0;
    books.handle = tavoro_files_open(name, name_length(name), create);
    if (books.handle <= 0) return SQLITE_CANTOPEN;
    // Without room for a run the WAL's writes go straight to the host.
    if (ends_with_wal(name)) books.wal = new (std::nothrow) WalRun();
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
