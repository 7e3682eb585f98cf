// What a path says about a node: where it lies, and which commands it admits when it is new.
#include <algorithm>

#include "hux_account_root.h"
#include "tman_internal.h"
#include "tyko/config.h"

using namespace tyko;

namespace {

constexpr const char* kConnectivityRoot = "SyncML/Con";

constexpr uint8_t kReadOnly = TREE_FLAG_GET;
constexpr uint8_t kWriteOnly = TREE_FLAG_REPLACE;
constexpr uint8_t kSetting = TREE_FLAG_GET | TREE_FLAG_REPLACE;
constexpr uint8_t kRemovable = kSetting | TREE_FLAG_DELETE;
constexpr uint8_t kAnyLeaf = TREE_ACCESS_TYPES & ~TREE_FLAG_ADD;

constexpr std::string_view kDm11Secrets[] = {"ServerPW", "ServerNonce", "ClientPW", "AuthPref"};
constexpr std::string_view kDm12SecretEndings[] = {"AAuthData", "AAuthSecret", "AAuthPref"};

// The part of the path below an account or a connection of that root; null when it does not lie below one.
const char* restBelow(const char* inPath, const char* inRoot) {
  const char* rest = nullptr;
  return TMAN_checkPrefix(inPath, inRoot, &rest) ? rest : nullptr;
}

bool isDm12Secret(std::string_view inRest) {
  return inRest.find('/') != std::string_view::npos &&
         std::any_of(std::begin(kDm12SecretEndings), std::end(kDm12SecretEndings),
                     [inRest](std::string_view inEnding) { return inRest.ends_with(inEnding); });
}

uint8_t dm12LeafFlags(std::string_view inRest) {
  if (isDm12Secret(inRest)) return kWriteOnly;
  return inRest == "ServerID" ? kReadOnly : kSetting;
}

uint8_t dm11LeafFlags(std::string_view inRest) {
  if (inRest == "ServerId") return kReadOnly;
  if (std::find(std::begin(kDm11Secrets), std::end(kDm11Secrets), inRest) != std::end(kDm11Secrets)) return kWriteOnly;
  return dm12LeafFlags(inRest);
}

uint8_t connectivityLeafFlags(const char* inRest) {
  for (const char* logins : {"NAP/Auth", "PX/Auth"}) {
    if (std::string_view("Secret") == orEmpty(restBelow(inRest, logins))) return kWriteOnly;
  }
  return kSetting;
}

}  // namespace

bool TMAN_checkPrefix(const char* inPath, const char* inPrefix, const char** outRest) {
  const std::string_view path = TREE_relativePath(inPath);
  const std::string_view prefix = TREE_relativePath(inPrefix);
  if (!path.starts_with(prefix) || path.find('/', prefix.size()) != prefix.size()) return false;
  if (outRest != nullptr) {
    const char* slash = TYKO_PL_strchr(path.data() + prefix.size() + 1, '/');
    *outRest = slash != nullptr ? slash + 1 : nullptr;
  }
  return true;
}

const char* TMAN_nodeName(const char* inPath) {
  const char* slash = TYKO_PL_strrchr(inPath, '/');
  return slash != nullptr ? slash + 1 : inPath;
}

uint8_t getInteriorFlags(const char* inPath) {
  if (TMAN_checkPrefix(inPath, TYKO_DM_112_ACCOUNT_ROOT, nullptr)) return kRemovable;
  if (TMAN_checkPrefix(inPath, HUX_Context_getAccRoot(), nullptr)) return kRemovable;
  const char* rest = nullptr;
  if (TMAN_checkPrefix(inPath, kConnectivityRoot, &rest)) return rest == nullptr ? kRemovable : kSetting;
  return TREE_ACCESS_TYPES;
}

uint8_t getLeafFlags(const char* inPath) {
  if (const char* rest = restBelow(inPath, TYKO_DM_112_ACCOUNT_ROOT)) return dm11LeafFlags(rest);
  if (const char* rest = restBelow(inPath, HUX_Context_getAccRoot())) {
    // Mirroring and bootstraps write DM 1.2 accounts while another version is in force; their secrets and their server
    // id are guarded then too.
    const uint8_t flags = dm12LeafFlags(rest);
    if (TYKO_Config_getDMVersion() == TYKO_DM_VERSION_12 || flags != kSetting) return flags;
  }
  if (const char* rest = restBelow(inPath, kConnectivityRoot)) return connectivityLeafFlags(rest);
  return kAnyLeaf;
}
