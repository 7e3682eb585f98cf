// Copies the items of a decoded command into its record.
#pragma once

#include "sess_cmd.h"
#include "tyko/syncml.h"

// An Add, Replace or Delete whose only item holds a TNDS tree gets one more item for each node, parents first, unless
// TNDS is switched off. Any other item with a tree, or with one that spells no usable paths, is marked
// kItemRefusedTnds. An item whose LocURI holds NUL or a control character, or the carrier of a tree with a node name
// that holds one, is marked kItemIllFormedUri, as is one that the toolkit marks SML_FLAG_URI_NOT_TEXT.
// TYKO_ERR_UNSPECIFIED for a value of the wrong kind, or TYKO_ERR_NO_MEMORY.
TYKO_Error copyItemList(SessCmd& ioCmd, const SmlItemList* inList);
