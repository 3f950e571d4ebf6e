// DOS file services on the host's file system: names are matched per component
// without regard to case, '/' and '\' both separate; only regular files open.
// A created file is written beside its target and replaces it only when closed
// successfully, so a failed save never destroys the old file.
#pragma once
#include <cstdint>

using DosHandle = int16_t;
inline constexpr DosHandle DOS_NO_HANDLE = -1;

enum class DosOpenMode : uint8_t { read_text, read_binary };

DosHandle dos_open(const char* name, DosOpenMode mode);
DosHandle dos_create(const char* name);                              // create or replace, binary
int32_t dos_read(DosHandle h, void* buffer, uint16_t count);         // bytes read, -1 on error
int32_t dos_write(DosHandle h, const void* buffer, uint16_t count);  // bytes written, -1 on error
// Reads one text line as a C library does in text mode: at most size - 1
// characters, the LF kept when it fits, a CR before the LF dropped. Null at end.
char* dos_gets(char* buffer, int size, DosHandle h);
// For a created file: flushes it to the disk and puts it in place of the target
// (safe_replace.h). Returns 0, or -1 when that failed; the old file stays then
// unless only the flush of the directory after the rename failed.
int16_t dos_close(DosHandle h);
void dos_discard(DosHandle h);  // a created file is removed and its target left as it was
// Function 3Bh: makes the named directory the current one. 0, or -1 when it
// could not be entered.
int16_t dos_chdir(const char* name);

// What a file is on the disk, to tell later whether it changed or was replaced
// since it was read or written: its size, modification time and inode (with
// its device). exists is false when the name names no file.
struct DosFileIdentity {
  bool exists = false;
  int64_t size = 0;
  int64_t modified_ns = 0;
  uint64_t device = 0;
  uint64_t inode = 0;
  bool operator==(const DosFileIdentity&) const = default;
};
DosFileIdentity dos_file_identity(const char* name);

// The host path that a DOS name stands for, matched as dos_open matches it,
// the last component kept as given when no file has it (a new file). path
// holds PATH_MAX bytes. False when a directory on the way is missing.
bool dos_host_path(const char* name, char* path);

// Interrupt 24h. A device error during a call (on the host: EIO, EROFS and the
// like) is handed to the installed handler with AH bit 7 clear for a disk; it
// either fails the call or aborts the program. Without a handler the call fails.
enum class CriticalAction : uint8_t { fail_request, abort_program };
using CriticalErrorHandler = CriticalAction (*)(uint16_t ax);
void dos_install_critical_error_handler(CriticalErrorHandler handler);

// The far heap of start-up; a test may cap it to see an allocation fail.
void* dos_alloc(uint32_t bytes);
void dos_set_heap_limit(int64_t bytes);  // negative: no limit

void dos_files_reset();  // closes every handle, removes the heap limit
