// The download glue: all that the download engine has to do with the host. Called with the engine mutex held, except
// for TYKO_Downloader_setDLPromptFunc.
#pragma once

#include "tyko/download.h"
#include "tyko_utl_owned.h"
#include "tyko_utl_str.h"

// The names of a descriptor's elements, by TYKO_DDField.
inline constexpr const char* DDFields[TYKO_DD_FIELD_COUNT] = {
    "size",        "objectURI",        "type",    "name",    "DDVersion", "vendor",
    "description", "installNotifyURI", "nextURL", "infoURL", "iconURI",   "installParam"};

// TYKO_ERR_NO_MEMORY when the glue cannot be made.
TYKO_Error TYKO_Downloader_init();
void TYKO_Downloader_term();

void TYKO_Downloader_setDLPromptFunc(TYKO_DLPromptFunc inPrompt);

// Records one element of the descriptor for the host's callbacks; an unknown name is ignored. A repeated "size"
// replaces the number, a repeated "type" is appended, and of any other element the first counts. A text that cannot be
// copied is left out.
void TYKO_Downloader_setDdAttribute(const char* inName, const char* inValue);
const TYKO_DD* TYKO_Downloader_getDD();

// Whether to fetch the object now. Otherwise a HUX_TRG_MMI_DL_CONFIRM trigger or a cancel follows.
bool TYKO_Downloader_confirmDownload();

// Hands the bytes to the request's writer, or to the package store.
TYKO_Error TYKO_Downloader_writeReceivedData(uint32_t inOffset, tyko::Bytes inData);

// Replaces the resume record, or leaves the old one and returns the first failure. Either text may be null.
TYKO_Error TYKO_Downloader_setResumeInfo(uint32_t inOffset, const char* inValidator, const char* inUrl);

// Reads the resume record. A damaged one gives TYKO_ERR_OK with offset 0 and no texts; a failure leaves the same.
// Returns the storage's failure (TYKO_ERR_STORAGE_OPEN_FAILED when there is no record), or TYKO_ERR_NO_MEMORY.
TYKO_Error TYKO_Downloader_getResumeInfo(uint32_t* outOffset, tyko::OwnedText& outValidator, tyko::OwnedText& outUrl);

// The core calls these at a download's end. Both drop the descriptor's texts; only the first deletes the record.
void TYKO_Downloader_onDownloadComplete();
void TYKO_Downloader_onDownloadAbort();
