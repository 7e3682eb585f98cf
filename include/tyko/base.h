/* What every public header of Tyko starts from. All of them compile as C99 and as C++. */
#ifndef TYKO_BASE_H_
#define TYKO_BASE_H_

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

/* Marks a function that the shared library exports. */
#define TYKO_API __attribute__((visibility("default")))

#ifdef __cplusplus
#define TYKO_BEGIN_DECLS extern "C" {
#define TYKO_END_DECLS }
#else
#define TYKO_BEGIN_DECLS
#define TYKO_END_DECLS
#endif

TYKO_BEGIN_DECLS

/* The engine's heap. A block that changes owner between the host and the engine is made and freed with these two.
 * TYKO_PL_malloc returns NULL when memory is short; TYKO_PL_free ignores NULL. */
TYKO_API void* TYKO_PL_malloc(size_t inSize);
TYKO_API void TYKO_PL_free(void* inBlock);

TYKO_END_DECLS

#endif /* TYKO_BASE_H_ */
