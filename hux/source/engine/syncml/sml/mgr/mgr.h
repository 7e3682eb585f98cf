// The toolkit manager's own state.
#pragma once

#include <optional>

#include "sml.h"
#include "wsm.h"
#include "xltdec.h"
#include "xltenc.h"

struct SmlInstanceInfo {
  SmlCallbacks callbacks;
  SmlEncoding encoding;
  void* userData;
  std::optional<XltEncoder> encoder;  // while a message is being built
  tyko::Owned<XltDecoder> decoder;    // while a message is being decoded
};

// Exists from KX_smlInit to KX_smlTerminate.
struct SmlSyncMLAnchor {
  WsmGlobals workspaces;
  std::array<tyko::Owned<SmlInstanceInfo>, kMaxWorkspaces> instances;  // by id - 1
};

struct SmlContext {
  tyko::Owned<SmlSyncMLAnchor> anchor;
};

// Each is null when there is none.
SmlContext* SML_Context_get();
SmlSyncMLAnchor* KX_mgrGetSyncMLAnchor();
SmlInstanceInfo* KX_findInfo(SmlInstanceId inId);

// The workspace limit holds for instances made from now on. SML_ERR_WRONG_USE without options.
SmlResult KX_smlSetSyncMLOptions(SmlSyncMLAnchor& ioAnchor, const SmlOptions* inOptions);
