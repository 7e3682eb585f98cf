/* For a native host that puts an engine of its own behind the scheduler. */
#ifndef TYKO_EXTENSION_H_
#define TYKO_EXTENSION_H_

#include "tyko/error.h"

TYKO_BEGIN_DECLS

struct TRG_Data;

/* The three operations through which the core drives an engine. */
typedef struct TYKO_CORE_HUXVtable {
  TYKO_Error (*start)(void);
  TYKO_Error (*run)(struct TRG_Data* inTrigger);
  void (*term)(void);
} TYKO_CORE_HUXVtable;

TYKO_END_DECLS

#endif /* TYKO_EXTENSION_H_ */
