/* For a host whose connection service takes its settings from the management tree. */
#ifndef TYKO_CONNECTION_NODE_H_
#define TYKO_CONNECTION_NODE_H_

#include "tyko/error.h"

TYKO_BEGIN_DECLS

/* Reads a leaf below the connection node that the account of the current or latest DM session names. In DM 1.1.2 that
 * is the node "ConRef" names under "./SyncML/Con"; in DM 1.2 a "ConRef" holds the node's path. The value is a
 * terminated block for TYKO_PL_free; the length does not count the terminator. Takes the engine mutex.
 *
 * TYKO_ERR_NODE_MISSING also when the account names no node; TYKO_ERR_INVALID_INPUT for a NULL argument or a path of
 * more than 255 characters. */
TYKO_API TYKO_Error COMMS_HUX_fetchValue(const char* inLeaf, char** outValue, uint32_t* outLength);

TYKO_END_DECLS

#endif /* TYKO_CONNECTION_NODE_H_ */
