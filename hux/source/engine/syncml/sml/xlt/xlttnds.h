// TNDS documents: a management subtree on its own, outside a message. Neither call needs an initialised toolkit.
#pragma once

#include <string_view>

#include "sml_owned.h"

// Writes the tree as WBXML between `*ioPosition` and `inEnd`, and moves the position past it. The tree's depth costs no
// stack. SML_ERR_BUFFER_FULL, SML_ERR_MISSING_ELEMENT, SML_ERR_UNKNOWN_TAG for a Format that names no element, or
// SML_ERR_NO_MEMORY; the position then stays.
SmlResult KX_xltEncTNDS(const uint8_t* inEnd, const TndsMgmtTree* inTree, uint8_t** ioPosition, uint32_t* outLength);

// Reads XML text whose root is MgmtTree. The decoder does this by itself for an Item whose Meta announces it.
SmlResult KX_buildTndsCmdXML(std::string_view inText, tyko::OwnedTndsTree& outTree);
