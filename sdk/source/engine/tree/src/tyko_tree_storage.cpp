#include "tyko_tree_storage.h"

#include "tyko/platform_storage.h"

TYKO_Error HUX_TREE_storageOpenForRead(TREE_ReadFunc* outRead, void** outHandle) {
  *outRead = TYKO_Client_PL_Storage_read;
  return TYKO_Client_PL_Storage_open(outHandle, TYKO_STORAGE_TYPE_TREE, TYKO_STORAGE_MODE_READ);
}

TYKO_Error HUX_TREE_storageOpenForWrite(TREE_WriteFunc* outWrite, void** outHandle) {
  *outWrite = TYKO_Client_PL_Storage_write;
  return TYKO_Client_PL_Storage_open(outHandle, TYKO_STORAGE_TYPE_TREE, TYKO_STORAGE_MODE_WRITE);
}

TYKO_Error HUX_TREE_storageClose(void* inHandle, bool inCommit) {
  return TYKO_Client_PL_Storage_close(inHandle, inCommit);
}
