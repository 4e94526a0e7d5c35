// A VFS over the default one (the system's natively, the page's files in the
// browser module). A WAL file opens as the default VFS's file wrapped in one of
// ours that gathers its writes; any other file is the default VFS's own file,
// opened in place, so it costs nothing.
#include "db/base/wal_gather_vfs.hpp"

#include <sqlite3.h>

#include <cstddef>
#include <memory>

#include "db/base/wal_write_run.hpp"

namespace tavoro::db {
namespace {

constexpr const char* kVfsName = "tavoro-wal-gather";

sqlite3_vfs* system_vfs(sqlite3_vfs* ours) {
  return static_cast<sqlite3_vfs*>(ours->pAppData);
}

// A WAL file: ours first, the system's file after it in the same allocation.
struct GatherFile {
  sqlite3_file base;
  sqlite3_file* system;
  WalWriteRun* run;
};

constexpr std::size_t kSystemFileOffset = (sizeof(GatherFile) + 15) & ~std::size_t{15};

GatherFile& gather_file(sqlite3_file* file) {
  return *reinterpret_cast<GatherFile*>(file);
}

sqlite3_file* system_file(sqlite3_file* file) {
  return gather_file(file).system;
}

const sqlite3_io_methods& system_methods(sqlite3_file* file) {
  return *system_file(file)->pMethods;
}

// The system's files take at most 128 KiB less a byte in one write (SQLite's
// unix layer cuts a larger one short and reports the disk full).
constexpr std::size_t kMostBytesPerWrite = 31 * 4096;

int write_through(void* context, const void* data, std::size_t length, std::int64_t offset) {
  auto* file = static_cast<sqlite3_file*>(context);
  const auto* bytes = static_cast<const unsigned char*>(data);
  while (length > 0) {
    const std::size_t piece = length < kMostBytesPerWrite ? length : kMostBytesPerWrite;
    const int rc = file->pMethods->xWrite(file, bytes, static_cast<int>(piece), offset);
    if (rc != SQLITE_OK) return rc;
    bytes += piece;
    length -= piece;
    offset += static_cast<std::int64_t>(piece);
  }
  return SQLITE_OK;
}

int flush(sqlite3_file* file) {
  WalWriteRun* run = gather_file(file).run;
  return run != nullptr ? run->flush() : SQLITE_OK;
}

int gather_close(sqlite3_file* file) {
  GatherFile& gather = gather_file(file);
  const int flushed = flush(file);
  std::unique_ptr<WalWriteRun> run(gather.run);
  gather.run = nullptr;
  const int closed = system_methods(file).xClose(gather.system);
  return flushed != SQLITE_OK ? flushed : closed;
}

int gather_read(sqlite3_file* file, void* data, int amount, sqlite3_int64 offset) {
  if (const int rc = flush(file); rc != SQLITE_OK) return rc;
  const int rc = system_methods(file).xRead(system_file(file), data, amount, offset);
  if (rc == SQLITE_OK && gather_file(file).run != nullptr) {
    gather_file(file).run->note_read(data, amount, offset);
  }
  return rc;
}

int gather_write(sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset) {
  WalWriteRun* run = gather_file(file).run;
  if (run != nullptr) return run->write(data, amount, offset);
  return system_methods(file).xWrite(system_file(file), data, amount, offset);
}

int gather_truncate(sqlite3_file* file, sqlite3_int64 size) {
  if (const int rc = flush(file); rc != SQLITE_OK) return rc;
  return system_methods(file).xTruncate(system_file(file), size);
}

int gather_sync(sqlite3_file* file, int flags) {
  if (const int rc = flush(file); rc != SQLITE_OK) return rc;
  return system_methods(file).xSync(system_file(file), flags);
}

int gather_file_size(sqlite3_file* file, sqlite3_int64* size) {
  if (const int rc = flush(file); rc != SQLITE_OK) return rc;
  return system_methods(file).xFileSize(system_file(file), size);
}

int gather_lock(sqlite3_file* file, int level) {
  return system_methods(file).xLock(system_file(file), level);
}

int gather_unlock(sqlite3_file* file, int level) {
  return system_methods(file).xUnlock(system_file(file), level);
}

int gather_check_reserved_lock(sqlite3_file* file, int* reserved) {
  return system_methods(file).xCheckReservedLock(system_file(file), reserved);
}

int gather_file_control(sqlite3_file* file, int op, void* argument) {
  if (const int rc = flush(file); rc != SQLITE_OK) return rc;
  return system_methods(file).xFileControl(system_file(file), op, argument);
}

int gather_sector_size(sqlite3_file* file) {
  return system_methods(file).xSectorSize(system_file(file));
}

int gather_device_characteristics(sqlite3_file* file) {
  return system_methods(file).xDeviceCharacteristics(system_file(file));
}

// Version 1: SQLite maps shared memory and memory-maps pages only through the
// book file, never through its WAL.
const sqlite3_io_methods kGatherMethods = {
    1,
    gather_close,
    gather_read,
    gather_write,
    gather_truncate,
    gather_sync,
    gather_file_size,
    gather_lock,
    gather_unlock,
    gather_check_reserved_lock,
    gather_file_control,
    gather_sector_size,
    gather_device_characteristics,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

// SQLite requires pMethods to be null after a failed open, or it would close
// the file.
int open_failed(sqlite3_file* opened, int rc) {
  if (opened->pMethods != nullptr) opened->pMethods->xClose(opened);
  opened->pMethods = nullptr;
  return rc;
}

int gather_open(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* file, int flags,
                int* out_flags) {
  sqlite3_vfs* system = system_vfs(vfs);
  if ((flags & SQLITE_OPEN_WAL) == 0) return system->xOpen(system, name, file, flags, out_flags);
  GatherFile& gather = gather_file(file);
  gather.base.pMethods = nullptr;
  gather.system =
      reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(file) + kSystemFileOffset);
  gather.system->pMethods = nullptr;
  gather.run = nullptr;
  const int rc = system->xOpen(system, name, gather.system, flags, out_flags);
  if (rc != SQLITE_OK) return open_failed(gather.system, rc);
  // Without memory for a run the WAL's writes go straight through.
  gather.run = WalWriteRun::make(write_through, gather.system).release();
  gather.base.pMethods = &kGatherMethods;
  return SQLITE_OK;
}

int gather_delete(sqlite3_vfs* vfs, const char* name, int sync_dir) {
  return system_vfs(vfs)->xDelete(system_vfs(vfs), name, sync_dir);
}

int gather_access(sqlite3_vfs* vfs, const char* name, int flags, int* result) {
  return system_vfs(vfs)->xAccess(system_vfs(vfs), name, flags, result);
}

int gather_full_pathname(sqlite3_vfs* vfs, const char* name, int size, char* out) {
  return system_vfs(vfs)->xFullPathname(system_vfs(vfs), name, size, out);
}

void* gather_dl_open(sqlite3_vfs* vfs, const char* name) {
  return system_vfs(vfs)->xDlOpen(system_vfs(vfs), name);
}

void gather_dl_error(sqlite3_vfs* vfs, int size, char* message) {
  system_vfs(vfs)->xDlError(system_vfs(vfs), size, message);
}

void (*gather_dl_sym(sqlite3_vfs* vfs, void* library, const char* symbol))(void) {
  return system_vfs(vfs)->xDlSym(system_vfs(vfs), library, symbol);
}

void gather_dl_close(sqlite3_vfs* vfs, void* library) {
  system_vfs(vfs)->xDlClose(system_vfs(vfs), library);
}

int gather_randomness(sqlite3_vfs* vfs, int size, char* out) {
  return system_vfs(vfs)->xRandomness(system_vfs(vfs), size, out);
}

int gather_sleep(sqlite3_vfs* vfs, int microseconds) {
  return system_vfs(vfs)->xSleep(system_vfs(vfs), microseconds);
}

int gather_current_time(sqlite3_vfs* vfs, double* now) {
  return system_vfs(vfs)->xCurrentTime(system_vfs(vfs), now);
}

int gather_last_error(sqlite3_vfs* vfs, int size, char* message) {
  return system_vfs(vfs)->xGetLastError(system_vfs(vfs), size, message);
}

int gather_current_time_int64(sqlite3_vfs* vfs, sqlite3_int64* now) {
  return system_vfs(vfs)->xCurrentTimeInt64(system_vfs(vfs), now);
}

// Over the default VFS as it stands when the first book opens; version 2, so
// SQLite never asks this one to swap the system calls.
sqlite3_vfs* register_gathering_vfs() {
  sqlite3_vfs* system = sqlite3_vfs_find(nullptr);
  if (system == nullptr || system->iVersion < 2) return nullptr;
  static sqlite3_vfs vfs = {
      2,
      static_cast<int>(kSystemFileOffset) + system->szOsFile,
      system->mxPathname,
      nullptr,
      kVfsName,
      system,
      gather_open,
      gather_delete,
      gather_access,
      gather_full_pathname,
      gather_dl_open,
      gather_dl_error,
      gather_dl_sym,
      gather_dl_close,
      gather_randomness,
      gather_sleep,
      gather_current_time,
      gather_last_error,
      gather_current_time_int64,
      nullptr,
      nullptr,
      nullptr,
  };
  return sqlite3_vfs_register(&vfs, 0) == SQLITE_OK ? &vfs : nullptr;
}

}  // namespace

const char* wal_gathering_vfs_name() {
  static sqlite3_vfs* const vfs = register_gathering_vfs();
  return vfs != nullptr ? vfs->zName : nullptr;
}

}  // namespace tavoro::db
