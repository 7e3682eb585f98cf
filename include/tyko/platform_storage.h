/* Storage: a platform service. The shared library calls its Java host; a native host that links the static
 * library defines these functions itself.
 *
 * An item is opened, read or written from its start, and closed, all on one thread and within one step of the engine.
 */
#ifndef TYKO_PLATFORM_STORAGE_H_
#define TYKO_PLATFORM_STORAGE_H_

#include "tyko/error.h"

TYKO_BEGIN_DECLS

typedef enum TYKO_Client_PL_StorageType {
  TYKO_STORAGE_TYPE_TREE = 0,  /* the management tree file */
  TYKO_STORAGE_TYPE_RESUME = 2 /* the download resume record: rewritten after every stored piece, so keep it cheap */
} TYKO_Client_PL_StorageType;

typedef enum TYKO_Client_PL_StorageMode {
  TYKO_STORAGE_MODE_READ = 0,
  TYKO_STORAGE_MODE_WRITE = 1
} TYKO_Client_PL_StorageMode;

typedef void* TYKO_Client_PL_StorageHandle;

/* TYKO_ERR_STORAGE_OPEN_FAILED, with a NULL handle, when the item cannot be opened or there is none to read. */
TYKO_Error TYKO_Client_PL_Storage_open(TYKO_Client_PL_StorageHandle* outHandle, TYKO_Client_PL_StorageType inType,
                                       TYKO_Client_PL_StorageMode inMode);

/* Reads at most `inLength` bytes. The count is 0 at the end of the item. */
TYKO_Error TYKO_Client_PL_Storage_read(TYKO_Client_PL_StorageHandle inHandle, void* outBuffer, uint32_t inLength,
                                       uint32_t* outCount);

/* Writes all the bytes or fails. The handle stays open either way. */
TYKO_Error TYKO_Client_PL_Storage_write(TYKO_Client_PL_StorageHandle inHandle, const void* inData, uint32_t inLength);

/* Ends the handle, also when it fails. With `inCommit` what was written replaces the item, in one step; without, or
 * after a failure, the item must stay as it was. */
TYKO_Error TYKO_Client_PL_Storage_close(TYKO_Client_PL_StorageHandle inHandle, bool inCommit);

void TYKO_Client_PL_Storage_delete(TYKO_Client_PL_StorageType inType);

TYKO_END_DECLS

#endif /* TYKO_PLATFORM_STORAGE_H_ */
