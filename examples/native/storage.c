/* Storage as files in the current folder. An item is written beside its file, and renamed over it at the commit. */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <tyko/platform_storage.h>
#include <unistd.h>

typedef struct {
  FILE* file;
  const char* name;
  char draft[32]; /* empty for reading */
} Item;

static const char* nameOf(TYKO_Client_PL_StorageType inType) {
  return inType == TYKO_STORAGE_TYPE_TREE ? "tree.xml" : "resume.bin";
}

TYKO_Error TYKO_Client_PL_Storage_open(TYKO_Client_PL_StorageHandle* outHandle, TYKO_Client_PL_StorageType inType,
                                       TYKO_Client_PL_StorageMode inMode) {
  *outHandle = NULL;
  /* Zeroed, so that a failed open leaves `file` null and a reader's draft stays empty. */
  Item* item = calloc(1, sizeof *item);
  if (!item) return TYKO_ERR_NO_MEMORY;
  item->name = nameOf(inType);
  if (inMode == TYKO_STORAGE_MODE_READ) {
    item->file = fopen(item->name, "rb");
  } else {
    snprintf(item->draft, sizeof item->draft, "%s.new", item->name);
    const int draft = open(item->draft, O_WRONLY | O_CREAT | O_TRUNC, 0600); /* the tree holds passwords */
    /* Once fdopen succeeds, the stream owns the descriptor and fclose ends both; when it fails,
       the descriptor is still ours to close. */
    if (draft >= 0 && !(item->file = fdopen(draft, "wb"))) close(draft);
  }
  if (!item->file) {
    free(item);
    return TYKO_ERR_STORAGE_OPEN_FAILED;
  }
  *outHandle = item;
  return TYKO_ERR_OK;
}

TYKO_Error TYKO_Client_PL_Storage_read(TYKO_Client_PL_StorageHandle inHandle, void* outBuffer, uint32_t inLength,
                                       uint32_t* outCount) {
  const Item* item = inHandle;
  *outCount = (uint32_t)fread(outBuffer, 1, inLength, item->file);
  /* Reaching the end is no error: the caller sees it as a count below inLength. */
  return ferror(item->file) ? TYKO_ERR_UNSPECIFIED : TYKO_ERR_OK;
}

TYKO_Error TYKO_Client_PL_Storage_write(TYKO_Client_PL_StorageHandle inHandle, const void* inData, uint32_t inLength) {
  const Item* item = inHandle;
  return fwrite(inData, 1, inLength, item->file) == inLength ? TYKO_ERR_OK : TYKO_ERR_UNSPECIFIED;
}

TYKO_Error TYKO_Client_PL_Storage_close(TYKO_Client_PL_StorageHandle inHandle, bool inCommit) {
  Item* item = inHandle;
  /* A reader has no draft, so its commit flag has no effect. */
  const bool commits = inCommit && item->draft[0];
  /* The order matters: the data must be on disk before the rename, or a crash could leave the
     item's name on a half-written file. The first step that fails skips the rest, so the old item
     stays. */
  const bool failed = commits && (ferror(item->file) || fflush(item->file) != 0 || fsync(fileno(item->file)) != 0 ||
                                  rename(item->draft, item->name) != 0);
  fclose(item->file);
  /* A successful rename has used up the draft's name, so only a failed or abandoned write has one
     to remove. */
  if (item->draft[0] && (failed || !commits)) remove(item->draft);
  free(item);
  return failed ? TYKO_ERR_UNSPECIFIED : TYKO_ERR_OK;
}

void TYKO_Client_PL_Storage_delete(TYKO_Client_PL_StorageType inType) { remove(nameOf(inType)); }
