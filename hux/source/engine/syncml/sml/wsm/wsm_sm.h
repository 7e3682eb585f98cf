// The storage manager under the workspace buffers: up to four named heap blocks, each handed out under a lock flag that
// catches wrong use. A block's handle is 1 plus the index of its element. An unknown name or handle gives
// SML_ERR_NOT_FOUND.
#pragma once

#include <array>

#include "smldef.h"
#include "tyko_utl_owned.h"

constexpr size_t kMaxWorkspaces = 4;

struct SmListEle {
  tyko::OwnedText name;  // absent in a free element
  tyko::Owned<uint8_t> block;
  uint32_t size = 0;
  bool locked = false;
};

using SmList = std::array<SmListEle, kMaxWorkspaces>;

// Null when no block has the handle.
SmListEle* locateH(SmList& ioList, SmlInstanceId inHandle);

// Null when all elements are in use.
SmListEle* getNextFreeEntry(SmList& ioList);

// SML_ERR_BAD_SIZE for size 0, SML_ERR_WRONG_USE when the name is taken, or SML_ERR_NO_MEMORY.
SmlResult KX_smCreate(SmList& ioList, const char* inName, uint32_t inSize, SmlInstanceId* outHandle);
SmlResult KX_smOpen(const SmList& inList, const char* inName, SmlInstanceId* outHandle);

// Frees the block, locked or not, and its name.
SmlResult KX_smDestroy(SmList& ioList, SmlInstanceId inHandle);

// Replaces the block, without its content. SML_ERR_WRONG_USE while it is locked. A failure changes nothing.
SmlResult KX_smSetSize(SmListEle& ioElement, uint32_t inSize);

// SML_ERR_WRONG_USE when the block is in that state already.
SmlResult KX_smLock(SmListEle& ioElement);
SmlResult KX_smUnlock(SmListEle& ioElement);
