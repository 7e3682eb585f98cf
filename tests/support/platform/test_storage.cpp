#include "test_storage.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "test_platform.h"
#include "tyko/platform_package.h"
#include "tyko/platform_registry.h"

namespace tyko::test {
namespace {

struct Item {
  std::optional<std::string> content;
  uint64_t commits = 0;
};

struct OpenItem {
  TYKO_Client_PL_StorageType type;
  TYKO_Client_PL_StorageMode mode;
  std::string bytes;
  size_t position = 0;
};

struct Stores {
  std::map<TYKO_Client_PL_StorageType, Item> items;
  int openItems = 0;
  // The buffer of the last item written. Fresh pages for each large item would cost several times what the engine
  // spends on writing it.
  std::string spare;
  std::map<std::string, std::string> strings;
  std::map<std::string, int32_t> numbers;
  std::string package;
  uint32_t maxPackageSize = UINT32_MAX;
  TYKO_Error maxPackageSizeResult = TYKO_ERR_OK;
};

Guarded<Stores> gStores;

const OnPlatformReset kReset([] { *gStores.lock() = {}; });

std::string valueName(const char* inKey, const char* inName) { return std::string(inKey) + "/" + inName; }

}  // namespace

std::optional<std::string> storedItem(TYKO_Client_PL_StorageType inType) {
  return gStores.lock()->items[inType].content;
}

void setStoredItem(TYKO_Client_PL_StorageType inType, std::optional<std::string> inContent) {
  gStores.lock()->items[inType].content = std::move(inContent);
}

uint64_t commitCount(TYKO_Client_PL_StorageType inType) { return gStores.lock()->items[inType].commits; }

int openItemCount() { return gStores.lock()->openItems; }

std::map<std::string, std::string> registryStrings() { return gStores.lock()->strings; }

std::string storedPackage() { return gStores.lock()->package; }

void setStoredPackage(std::string inContent) { gStores.lock()->package = std::move(inContent); }

void setMaxPackageSize(uint32_t inSize, TYKO_Error inResult) {
  const auto stores = gStores.lock();
  stores->maxPackageSize = inSize;
  stores->maxPackageSizeResult = inResult;
}

}  // namespace tyko::test

using namespace tyko::test;

TYKO_Error TYKO_Client_PL_Storage_open(TYKO_Client_PL_StorageHandle* outHandle, TYKO_Client_PL_StorageType inType,
                                       TYKO_Client_PL_StorageMode inMode) {
  *outHandle = nullptr;
  const auto stores = gStores.lock();
  const std::optional<std::string>& content = stores->items[inType].content;
  const bool isRead = inMode == TYKO_STORAGE_MODE_READ;
  if (storageFaults().nextCallFails() || (isRead && !content)) return TYKO_ERR_STORAGE_OPEN_FAILED;
  *outHandle = new OpenItem{inType, inMode, isRead ? std::string(*content) : std::exchange(stores->spare, {})};
  ++stores->openItems;
  return TYKO_ERR_OK;
}

TYKO_Error TYKO_Client_PL_Storage_read(TYKO_Client_PL_StorageHandle inHandle, void* outBuffer, uint32_t inLength,
                                       uint32_t* outCount) {
  OpenItem& item = *static_cast<OpenItem*>(inHandle);
  if (storageFaults().nextCallFails() || item.mode != TYKO_STORAGE_MODE_READ) return kStorageFault;
  *outCount = static_cast<uint32_t>(item.bytes.copy(static_cast<char*>(outBuffer), inLength, item.position));
  item.position += *outCount;
  return TYKO_ERR_OK;
}

TYKO_Error TYKO_Client_PL_Storage_write(TYKO_Client_PL_StorageHandle inHandle, const void* inData, uint32_t inLength) {
  OpenItem& item = *static_cast<OpenItem*>(inHandle);
  if (storageFaults().nextCallFails() || item.mode != TYKO_STORAGE_MODE_WRITE) return kStorageFault;
  item.bytes.append(static_cast<const char*>(inData), inLength);
  return TYKO_ERR_OK;
}

TYKO_Error TYKO_Client_PL_Storage_close(TYKO_Client_PL_StorageHandle inHandle, bool inCommit) {
  const std::unique_ptr<OpenItem> item(static_cast<OpenItem*>(inHandle));
  const auto stores = gStores.lock();
  --stores->openItems;
  if (storageFaults().nextCallFails()) return kStorageFault;
  if (inCommit && item->mode == TYKO_STORAGE_MODE_WRITE) {
    stores->items[item->type].content = item->bytes;
    ++stores->items[item->type].commits;
    stores->spare = std::move(item->bytes);
    stores->spare.clear();
  }
  return TYKO_ERR_OK;
}

void TYKO_Client_PL_Storage_delete(TYKO_Client_PL_StorageType inType) { setStoredItem(inType, std::nullopt); }

TYKO_Error TYKO_Client_PL_Registry_createKey(const char*, uint32_t*) {
  return storageFaults().nextCallFails() ? kStorageFault : TYKO_ERR_OK;
}

TYKO_Error TYKO_Client_PL_Registry_getStringValue(const char* inKey, const char* inName, char* outBuffer,
                                                  uint32_t* ioLength) {
  const auto stores = gStores.lock();
  const auto found = stores->strings.find(valueName(inKey, inName));
  if (found == stores->strings.end()) return TYKO_ERR_OK;
  if (outBuffer != nullptr && *ioLength > 0) outBuffer[found->second.copy(outBuffer, *ioLength - 1)] = '\0';
  *ioLength = static_cast<uint32_t>(found->second.size());
  return TYKO_ERR_OK;
}

TYKO_Error TYKO_Client_PL_Registry_setStringValue(const char* inKey, const char* inName, const char* inValue) {
  if (storageFaults().nextCallFails()) return kStorageFault;
  const auto stores = gStores.lock();
  stores->strings.erase(valueName(inKey, inName));
  if (inValue != nullptr) stores->strings[valueName(inKey, inName)] = inValue;
  return TYKO_ERR_OK;
}

TYKO_Error TYKO_Client_PL_Registry_getIntValue(const char* inKey, const char* inName, int32_t* outValue) {
  const auto stores = gStores.lock();
  const auto found = stores->numbers.find(valueName(inKey, inName));
  if (found == stores->numbers.end()) return TYKO_REGISTRY_NO_VALUE;
  *outValue = found->second;
  return TYKO_ERR_OK;
}

TYKO_Error TYKO_Client_PL_Registry_setIntValue(const char* inKey, const char* inName, int32_t inValue) {
  if (storageFaults().nextCallFails()) return kStorageFault;
  gStores.lock()->numbers[valueName(inKey, inName)] = inValue;
  return TYKO_ERR_OK;
}

TYKO_Error TYKO_Client_PL_Registry_deleteKey(const char* inKeyPrefix) {
  if (storageFaults().nextCallFails()) return kStorageFault;
  const auto stores = gStores.lock();
  const auto isBelow = [&](const auto& inValue) { return inValue.first.starts_with(inKeyPrefix); };
  std::erase_if(stores->strings, isBelow);
  std::erase_if(stores->numbers, isBelow);
  return TYKO_ERR_OK;
}

void TYKO_Client_PL_Registry_term() {}

TYKO_Error TYKO_Client_PL_Dlpkg_writeChunk(const char*, uint32_t inOffset, const uint8_t* inData, uint32_t inLength) {
  const auto stores = gStores.lock();
  if (storageFaults().nextCallFails() || inOffset > stores->package.size()) return kStorageFault;
  stores->package.resize(inOffset);
  stores->package.append(reinterpret_cast<const char*>(inData), inLength);
  return TYKO_ERR_OK;
}

TYKO_Error TYKO_Client_PL_Dlpkg_getMaxSize(uint32_t* outSize) {
  const auto stores = gStores.lock();
  *outSize = stores->maxPackageSize;
  return stores->maxPackageSizeResult;
}
