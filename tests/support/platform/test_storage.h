// The test platform's storage, registry and package store, all in memory. Every call of the storage but the delete, and
// every write to the other two, counts against storageFaults().
#pragma once

#include <map>
#include <optional>
#include <string>

#include "tyko/platform_storage.h"

namespace tyko::test {

// What a call that storageFaults() fails returns; an open gives TYKO_ERR_STORAGE_OPEN_FAILED.
constexpr TYKO_Error kStorageFault = TYKO_ERR_UNSPECIFIED;

// An item as it was last committed, or nothing.
std::optional<std::string> storedItem(TYKO_Client_PL_StorageType inType);
void setStoredItem(TYKO_Client_PL_StorageType inType, std::optional<std::string> inContent);

// Since the last reset.
uint64_t commitCount(TYKO_Client_PL_StorageType inType);

// Items that are open now.
int openItemCount();

// The names of the registry's values: key, slash and value name.
std::map<std::string, std::string> registryStrings();

// The one package. A chunk replaces all from its offset on; one beyond the end fails.
std::string storedPackage();
void setStoredPackage(std::string inContent);

// No limit at first. With a failure code, asking for the size fails.
void setMaxPackageSize(uint32_t inSize, TYKO_Error inResult = TYKO_ERR_OK);

}  // namespace tyko::test
