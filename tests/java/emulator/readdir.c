// Preloaded into a 32-bit JVM under the emulator. A folder on ext4 gives the emulator 64-bit positions, which the C
// library's 32-bit readdir cannot return: it fails with EOVERFLOW, and the JVM finds the folder empty or fails. This
// readdir reads through readdir64 and leaves out the position, which only telldir would need.
#define _GNU_SOURCE
#include <dirent.h>
#include <stdlib.h>
#include <string.h>

// The JVM's own programs get the emulator's QEMU_SET_ENV, which preloads this again; a program of the host would only
// complain about a library of another architecture.
__attribute__((constructor)) static void keepFromOtherPrograms(void) { unsetenv("LD_PRELOAD"); }

struct dirent* readdir(DIR* folder) {
  static __thread struct dirent entry;
  const struct dirent64* next = readdir64(folder);
  if (next == NULL) return NULL;
  size_t length = strnlen(next->d_name, sizeof entry.d_name - 1);
  entry.d_ino = (ino_t)next->d_ino;
  entry.d_off = 0;
  entry.d_reclen = sizeof entry;
  entry.d_type = next->d_type;
  memcpy(entry.d_name, next->d_name, length);
  entry.d_name[length] = '\0';
  return &entry;
}
