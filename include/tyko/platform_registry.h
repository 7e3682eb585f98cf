/* The registry: a platform service. The shared library calls its Java host; a native host that links the static
 * library defines these functions itself.
 *
 * It stands behind tyko/persistent_data.h and is called on the thread that uses that. A value is known by its key, a
 * slash and its name. Any result but 0 is a failure. */
#ifndef TYKO_PLATFORM_REGISTRY_H_
#define TYKO_PLATFORM_REGISTRY_H_

#include "tyko/error.h"

TYKO_BEGIN_DECLS

#define TYKO_REGISTRY_NO_VALUE ((TYKO_Error)-1)

/* For a registry whose keys must be made first. A failure with `*outExisted` set to non-zero counts as success. */
TYKO_Error TYKO_Client_PL_Registry_createKey(const char* inKey, uint32_t* outExisted);

/* `*ioLength` brings the buffer's size and takes the value's whole length, without terminator. The copy is cut to fit
 * and terminated; the buffer may be NULL. An absent value is no failure, and changes neither. */
TYKO_Error TYKO_Client_PL_Registry_getStringValue(const char* inKey, const char* inName, char* outBuffer,
                                                  uint32_t* ioLength);

/* The value may be NULL. */
TYKO_Error TYKO_Client_PL_Registry_setStringValue(const char* inKey, const char* inName, const char* inValue);

/* TYKO_REGISTRY_NO_VALUE, with `outValue` unwritten, when it is absent. */
TYKO_Error TYKO_Client_PL_Registry_getIntValue(const char* inKey, const char* inName, int32_t* outValue);
TYKO_Error TYKO_Client_PL_Registry_setIntValue(const char* inKey, const char* inName, int32_t inValue);

/* Deletes the values of every key that begins with the text. */
TYKO_Error TYKO_Client_PL_Registry_deleteKey(const char* inKeyPrefix);

/* The last call of TYKO_destroy. */
void TYKO_Client_PL_Registry_term(void);

TYKO_END_DECLS

#endif /* TYKO_PLATFORM_REGISTRY_H_ */
