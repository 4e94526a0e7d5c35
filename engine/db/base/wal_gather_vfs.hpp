// The VFS every book connection opens through: the default one (the system's
// natively, the page's files in the browser module), with each WAL file's
// writes gathered into one write per commit (wal_write_run.hpp). Every other
// file, and every other call, goes to the default VFS unchanged.
#pragma once

namespace tavoro::db {

// Its registered name, registered on the first call; none when SQLite could
// not register it, and connections then open through the default VFS.
const char* wal_gathering_vfs_name();

}  // namespace tavoro::db
