#include "sess_inbox.h"

#include "sess_context.h"
#include "sess_helpers.h"
#include "tyko_client_pl_huxdebug.h"
#include "tyko_core_mutex.h"
#include "tyko_utl_cursor.h"
#include "tyko_utl_error.h"

using namespace tyko;

TYKO_Error HUX_TRG_registerMO(const char* inId, HUX_MOProvider inProvider) {
  const LockGuard guard(TYKO_CORE_Mutex_get());
  if (inId == nullptr) {
    HUX_TRACE(SESSION, "Warning: Trying to register NULL MO id\n");
    return TYKO_ERR_OK;
  }
  if (!SESS_Context_exists()) return TYKO_ERR_INVALID_CALL;
  OwnedText id = copyText(inId);
  if (!id) return TYKO_ERR_NO_MEMORY;
  return SESS_Context_appendToMOList({std::move(id), inProvider});
}

bool SESS_isInboxUri(const char* inUri) {
  const std::string_view uri = orEmpty(inUri);
  ByteReader reader(uri);
  return reader.consume("./Inbox") &&
         (reader.atEnd() || reader.startsWith("/") || reader.restText().data() == parseURI(uri));
}

TYKO_Error SESS_resolveInbox(const char* inType, OwnedText& outPath) {
  const SessMO* object = inType != nullptr ? SESS_Context_findMO(inType) : nullptr;
  const char* path = object != nullptr && object->provider != nullptr ? object->provider(object->id.get()) : nullptr;
  if (path == nullptr) return TYKO_ERR_NODE_MISSING;
  return orNoMemory(assignText(outPath, path));
}
