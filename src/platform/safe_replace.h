// Replacing a file so that a failure at any point leaves a whole file: the new
// contents go to an unnamed file beside the target (a hidden one named
// .NAME.pixor-save-XXXXXX where the file system has no unnamed files), which
// takes the target's place only once it is complete and on the disk. Saves of
// the DOS file service and the headless host's shots both write this way.
#pragma once
#include <climits>
#include <cstddef>
#include <cstdint>

// One replacement under way; the new contents are written to fd.
struct SafeReplace {
  int fd;
  int target_fd;  // open only when the target is rewritten in place
  bool named;     // temp names the new file, which a failure removes
  bool only_new;  // the commit never replaces a file that took the name meanwhile
  char target[PATH_MAX];
  char temp[PATH_MAX];
};

enum class ReplaceOpen : uint8_t { opened, refused, failed };  // errno says why
enum class ReplaceTarget : uint8_t { any, only_new };
enum class ReplaceClose : uint8_t { done, data_failed, directory_failed };  // errno says why

// Starts replacing path; a symbolic link stands for its final target. Refused:
// the target is no regular file, or it or its directory is read-only (by its
// permission bits too, so even for root). A new file keeps the target's owner,
// permission bits and extended attributes (its ACL among them); a target whose
// new file could not have them all, or that has other hard links, is rewritten
// in place at the commit instead, with a copy of the old contents beside it
// (.NAME.pixor-backup-XXXXXX) until the new ones are on the disk. The hidden
// names keep at most 200 bytes of the target's name, so that any name works.
// With only_new an existing target is refused (errno EEXIST), and so is one
// that appears before the commit.
ReplaceOpen replace_open(const char* path, SafeReplace& r,
                         ReplaceTarget target = ReplaceTarget::any);
// Writes the whole of data to the new file; false with errno when it could not.
bool replace_write(SafeReplace& r, const void* data, size_t size);
// Flushes the new contents and puts them in place. On data_failed the target
// is as it was; directory_failed comes from the rename or a later step. A new
// unnamed file takes the target's name directly, and one that replaces a file
// holds its hidden name only between two calls with signals blocked, so that a
// program killed at any moment leaves no file behind where unnamed files work.
ReplaceClose replace_commit(SafeReplace& r);
void replace_discard(SafeReplace& r);  // the target stays as it was

// Tests: false takes the path of file systems without unnamed files.
void replace_allow_unnamed_files(bool allowed);
void replace_reset();
