/* The package store: a platform service. The shared library calls its Java host; a native host that links the static
 * library defines these functions itself.
 *
 * It takes the bytes of downloads that bring no writer of their own, on the host thread. */
#ifndef TYKO_PLATFORM_PACKAGE_H_
#define TYKO_PLATFORM_PACKAGE_H_

#include "tyko/error.h"

TYKO_BEGIN_DECLS

/* Stores bytes of a package. The offset is the number of bytes stored before them: 0 begins a package, and a resumed
 * download goes on from where the engine knows it was. The engine passes no name (NULL): the host names the package.
 *
 * Whatever the package held from the offset on must go, and an offset beyond its end must fail. A host that removes or
 * loses an unfinished package also deletes TYKO_STORAGE_TYPE_RESUME, or every download of it asks for the same offset.
 */
TYKO_Error TYKO_Client_PL_Dlpkg_writeChunk(const char* inName, uint32_t inOffset, const uint8_t* inData,
                                           uint32_t inLength);

/* The size of the largest package that may be downloaded. */
TYKO_Error TYKO_Client_PL_Dlpkg_getMaxSize(uint32_t* outSize);

/* The engine calls neither of these two. `*outHandle`, when written, is a text for TYKO_PL_free. */
TYKO_Error TYKO_Client_PL_Dlpkg_create(const char* inName, char** outHandle);
TYKO_Error TYKO_Client_PL_Dlpkg_remove(const char* inName);

TYKO_END_DECLS

#endif /* TYKO_PLATFORM_PACKAGE_H_ */
