/* Small values that a native host keeps in the platform registry. The engine stores none of its own there. Every
 * failure of the registry is TYKO_ERR_REGISTRY_FAILED. */
#ifndef TYKO_PERSISTENT_DATA_H_
#define TYKO_PERSISTENT_DATA_H_

#include "tyko/error.h"

TYKO_BEGIN_DECLS

/* Stands for the registry key made of a path, a backslash and a name. */
typedef struct TYKO_PersistentData TYKO_PersistentData;

/* After a failure the handle is NULL. */
TYKO_API TYKO_Error TYKO_PersistentData_init(TYKO_PersistentData** outData, const char* inPath, const char* inName);

/* Frees the handle and clears the pointer; ignores NULL. The values stay. */
TYKO_API void TYKO_PersistentData_term(TYKO_PersistentData** ioData);

/* Deletes the values of every key that begins with this one's text: "a\b" takes "a\bc" with it. */
TYKO_API TYKO_Error TYKO_PersistentData_deleteKey(const TYKO_PersistentData* inData);

TYKO_API TYKO_Error TYKO_PersistentData_writeString(const TYKO_PersistentData* inData, const char* inName,
                                                    const char* inValue);

/* `*ioLength` brings the buffer's size and takes the value's whole length, without terminator. The copy is cut to fit
 * and terminated; the buffer may be NULL. An absent value is no failure, and changes neither. */
TYKO_API TYKO_Error TYKO_PersistentData_readString(const TYKO_PersistentData* inData, const char* inName,
                                                   char* outBuffer, uint32_t* ioLength);

TYKO_API TYKO_Error TYKO_PersistentData_writeInt(const TYKO_PersistentData* inData, const char* inName,
                                                 int32_t inValue);

/* An absent value is a failure. */
TYKO_API TYKO_Error TYKO_PersistentData_readInt(const TYKO_PersistentData* inData, const char* inName,
                                                int32_t* outValue);

TYKO_END_DECLS

#endif /* TYKO_PERSISTENT_DATA_H_ */
