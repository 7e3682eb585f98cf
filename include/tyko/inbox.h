/* Lets a server add a management object without knowing where the device keeps it: the server adds to "./Inbox" and
 * names the object in the item's Type, and the provider registered for that Type tells the real path. */
#ifndef TYKO_INBOX_H_
#define TYKO_INBOX_H_

#include "tyko/error.h"

TYKO_BEGIN_DECLS

/* Returns the path at which to add the object, or NULL to refuse it with status 404. The text stays the provider's; the
 * engine copies it at once. Called on the host thread with the engine mutex held, so it may use the tree API. */
typedef const char* (*HUX_MOProvider)(const char* inId);

/* Registers a provider for every Type that begins with `inId`, which is copied. The newest registration that matches is
 * used. A registration lasts until the next DM or bootstrap session ends, so register before each session. A NULL id
 * registers nothing. TYKO_ERR_INVALID_CALL without an engine, or TYKO_ERR_NO_MEMORY. */
TYKO_API TYKO_Error HUX_TRG_registerMO(const char* inId, HUX_MOProvider inProvider);

TYKO_END_DECLS

#endif /* TYKO_INBOX_H_ */
