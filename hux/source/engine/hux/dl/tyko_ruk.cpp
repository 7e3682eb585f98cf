#include "tyko/config.h"
#include "tyko/download.h"

TYKO_Error TYKO_RUK_create() { return TYKO_Config_setAlternativeDL(1); }

void TYKO_RUK_destroy() {}
