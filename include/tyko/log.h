/* Log levels. Records go to the Android log, or to standard error on other systems. */
#ifndef TYKO_LOG_H_
#define TYKO_LOG_H_

#include "tyko/error.h"

TYKO_BEGIN_DECLS

/* A record is written when its level is at or below its component's threshold. Threshold 0 silences a component. */
typedef enum TYKO_LogLevel {
  TYKO_LOG_ERROR = 1,
  TYKO_LOG_WARNING = 2,
  TYKO_LOG_INFO = 3, /* the default threshold */
  TYKO_LOG_DEBUG = 4,
  TYKO_LOG_VERBOSE = 5
} TYKO_LogLevel;

/* The components from ENGINE to DOWNLOAD also switch a family of engine traces on, when their threshold is
 * TYKO_LOG_VERBOSE at TYKO_start. */
typedef enum TYKO_LogComponent {
  TYKO_COMPONENT_CORE = 0,
  TYKO_COMPONENT_UTIL = 1,
  TYKO_COMPONENT_CONNECTION = 3,
  TYKO_COMPONENT_ENGINE = 5,
  TYKO_COMPONENT_TRIGGER = 6,
  TYKO_COMPONENT_SESSION = 7,
  TYKO_COMPONENT_SESSION_QUEUE = 8,
  TYKO_COMPONENT_MESSAGE = 9,
  TYKO_COMPONENT_CONNECTION_NODE = 10,
  TYKO_COMPONENT_TREE = 11,
  TYKO_COMPONENT_AUTH = 12,
  TYKO_COMPONENT_WBXML = 13,
  TYKO_COMPONENT_DOWNLOAD = 14,
  TYKO_COMPONENT_HTTP = 15
} TYKO_LogComponent;

/* Sets the threshold of every component that has none of its own. TYKO_ERR_INVALID_CALL without an engine. */
TYKO_API TYKO_Error TYKO_UTL_Logger_setDefaultLevel(uint32_t inThreshold);

/* Sets one component's threshold. TYKO_ERR_INVALID_CALL without an engine, TYKO_ERR_INVALID_INPUT for a negative
 * component, or TYKO_ERR_NO_MEMORY. */
TYKO_API TYKO_Error TYKO_UTL_Logger_setComponentLevel(int32_t inComponent, uint32_t inThreshold);

TYKO_END_DECLS

#endif /* TYKO_LOG_H_ */
