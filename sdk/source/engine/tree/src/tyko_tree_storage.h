// Where the tree file lives: all that its reader and writer know of the platform's storage.
#pragma once

#include "tree_file.h"

// The function is set whatever the result. After success the handle must be closed.
TYKO_Error HUX_TREE_storageOpenForRead(TREE_ReadFunc* outRead, void** outHandle);
TYKO_Error HUX_TREE_storageOpenForWrite(TREE_WriteFunc* outWrite, void** outHandle);

// With `inCommit`, what was written replaces the stored file.
TYKO_Error HUX_TREE_storageClose(void* inHandle, bool inCommit);
