// The database engine's file layer: a pass-through over the default layer that
// takes "now" from the program's clock, and that lets crash tests stop the
// process at any write, sync, truncation or deletion the engine makes, as at
// any of the program's own.
#include <sqlite3.h>

#include <cstdlib>
#include <cstring>
#include <mutex>

#include "store/clock.h"
#include "store/os_files.h"

namespace selvane {

namespace {

// The default layer that install_vfs finds. Every call here forwards to it, so it must be set
// before any file opens through this layer.
sqlite3_vfs* g_base = nullptr;

// Our file: the io methods, then the base layer's file right behind it.
struct FaultFile {
    // The engine allocates szOsFile bytes for each file, which install_vfs sizes as this header
    // plus the base layer's file. That puts base() in the same block, just past head.
    sqlite3_file head;
    sqlite3_file* base() { return reinterpret_cast<sqlite3_file*>(this + 1); }
};
FaultFile* ff(sqlite3_file* f) { return reinterpret_cast<FaultFile*>(f); }
sqlite3_file* B(sqlite3_file* f) { return ff(f)->base(); }

int x_close(sqlite3_file* f) { return B(f)->pMethods->xClose(B(f)); }
int x_read(sqlite3_file* f, void* p, int n, sqlite3_int64 off) { return B(f)->pMethods->xRead(B(f), p, n, off); }
// When at_fault() holds, only the first half of the bytes go out before fault_now() (a 4096-byte
// page writes 2048), so a stop there leaves a torn write. If it returns, the full write follows.
int x_write(sqlite3_file* f, const void* p, int n, sqlite3_int64 off) {
    if (at_fault()) {
        (void)B(f)->pMethods->xWrite(B(f), p, n / 2, off);
        fault_now();
    }
    return B(f)->pMethods->xWrite(B(f), p, n, off);
}
// Truncation and sync test for a fault before reaching the base layer, so a stop there leaves the
// file as the previous step left it.
int x_truncate(sqlite3_file* f, sqlite3_int64 size) {
    if (at_fault()) fault_now();
    return B(f)->pMethods->xTruncate(B(f), size);
}
int x_sync(sqlite3_file* f, int flags) {
    if (at_fault()) fault_now();
    return B(f)->pMethods->xSync(B(f), flags);
}
int x_size(sqlite3_file* f, sqlite3_int64* size) { return B(f)->pMethods->xFileSize(B(f), size); }
int x_lock(sqlite3_file* f, int l) { return B(f)->pMethods->xLock(B(f), l); }
int x_unlock(sqlite3_file* f, int l) { return B(f)->pMethods->xUnlock(B(f), l); }
int x_check(sqlite3_file* f, int* out) { return B(f)->pMethods->xCheckReservedLock(B(f), out); }
int x_control(sqlite3_file* f, int op, void* arg) {
    // The engine's own file pointer asked for by the lock probe is the base file.
    if (op == SQLITE_FCNTL_FILE_POINTER) {
        *static_cast<sqlite3_file**>(arg) = B(f);
        return SQLITE_OK;
    }
    return B(f)->pMethods->xFileControl(B(f), op, arg);
}
int x_sector(sqlite3_file* f) { return B(f)->pMethods->xSectorSize(B(f)); }
int x_chars(sqlite3_file* f) { return B(f)->pMethods->xDeviceCharacteristics(B(f)); }
int x_shm_map(sqlite3_file* f, int pg, int sz, int ext, void volatile** pp) {
    return B(f)->pMethods->xShmMap(B(f), pg, sz, ext, pp);
}
int x_shm_lock(sqlite3_file* f, int off, int n, int flags) { return B(f)->pMethods->xShmLock(B(f), off, n, flags); }
void x_shm_barrier(sqlite3_file* f) { B(f)->pMethods->xShmBarrier(B(f)); }
int x_shm_unmap(sqlite3_file* f, int del) { return B(f)->pMethods->xShmUnmap(B(f), del); }
int x_fetch(sqlite3_file* f, sqlite3_int64 off, int n, void** pp) { return B(f)->pMethods->xFetch(B(f), off, n, pp); }
int x_unfetch(sqlite3_file* f, sqlite3_int64 off, void* p) { return B(f)->pMethods->xUnfetch(B(f), off, p); }

// Version 3 tells the engine to use the shared-memory and memory-map entries as well. The order is
// positional and must match the fields of sqlite3_io_methods.
sqlite3_io_methods g_io = {3,          x_close,       x_read,      x_write,   x_truncate, x_sync,  x_size,
                           x_lock,     x_unlock,      x_check,     x_control, x_sector,   x_chars, x_shm_map,
                           x_shm_lock, x_shm_barrier, x_shm_unmap, x_fetch,   x_unfetch};

int v_open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* out_flags) {
    FaultFile* mine = ff(f);
    // Zeroing both parts leaves pMethods null when the base open fails without setting methods,
    // which the check below relies on.
    std::memset(mine, 0, sizeof(FaultFile));
    int rc = g_base->xOpen(g_base, name, mine->base(), flags, out_flags);
    // The engine closes a file exactly when it has methods, as the base file does.
    mine->head.pMethods = mine->base()->pMethods ? &g_io : nullptr;
    return rc;
}
// Deletions, such as a journal removed at commit, are fault points too.
int v_delete(sqlite3_vfs*, const char* name, int sync_dir) {
    if (at_fault()) fault_now();
    return g_base->xDelete(g_base, name, sync_dir);
}
int v_access(sqlite3_vfs*, const char* n, int flags, int* out) { return g_base->xAccess(g_base, n, flags, out); }
int v_full(sqlite3_vfs*, const char* n, int len, char* out) { return g_base->xFullPathname(g_base, n, len, out); }
void* v_dlopen(sqlite3_vfs*, const char* n) { return g_base->xDlOpen(g_base, n); }
void v_dlerror(sqlite3_vfs*, int n, char* out) { g_base->xDlError(g_base, n, out); }
void (*v_dlsym(sqlite3_vfs*, void* h, const char* s))(void) { return g_base->xDlSym(g_base, h, s); }
void v_dlclose(sqlite3_vfs*, void* h) { g_base->xDlClose(g_base, h); }
int v_random(sqlite3_vfs*, int n, char* out) { return g_base->xRandomness(g_base, n, out); }
int v_sleep(sqlite3_vfs*, int us) { return g_base->xSleep(g_base, us); }
// The engine reads time as a fractional Julian day here and as Julian milliseconds in v_time64.
// Dividing by 86400000 keeps both on the program's clock, so 86400000 ms reads as 1.0 day.
int v_time(sqlite3_vfs*, double* t) {
    *t = double(julian_ms_now()) / 86400000.0;
    return SQLITE_OK;
}
int v_last_error(sqlite3_vfs*, int n, char* out) { return g_base->xGetLastError(g_base, n, out); }
int v_time64(sqlite3_vfs*, sqlite3_int64* t) {
    *t = julian_ms_now();
    return SQLITE_OK;
}

// Registered by address, so it lives for the whole process and outlives every connection that uses
// it.
sqlite3_vfs g_vfs;

}  // namespace

void install_vfs() {
    static std::once_flag once;
    // call_once makes repeated calls harmless. If no default layer exists, nothing is registered.
    std::call_once(once, [] {
        g_base = sqlite3_vfs_find(nullptr);
        if (!g_base) return;
        // szOsFile reserves room for our header plus the base file. pNext and pAppData stay null,
        // and the three system-call slots are unused.
        g_vfs = sqlite3_vfs{1,
                            int(sizeof(FaultFile)) + g_base->szOsFile,
                            g_base->mxPathname,
                            nullptr,
                            "selvane",
                            nullptr,
                            v_open,
                            v_delete,
                            v_access,
                            v_full,
                            v_dlopen,
                            v_dlerror,
                            v_dlsym,
                            v_dlclose,
                            v_random,
                            v_sleep,
                            v_time,
                            v_last_error,
                            v_time64,
                            nullptr,
                            nullptr,
                            nullptr};
        // Version 2 makes the engine call v_time64 while still ignoring the version-3 system-call
        // entries.
        g_vfs.iVersion = 2;
        // The second argument makes this the default layer, so every connection opened without
        // naming one goes through the fault and clock hooks.
        sqlite3_vfs_register(&g_vfs, 1);
    });
}

}  // namespace selvane
