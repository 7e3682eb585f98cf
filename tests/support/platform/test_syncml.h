// SyncML messages as tests, fuzz targets and benchmarks handle them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "sml.h"
#include "sml_owned.h"

namespace tyko::test {

// A SyncML 1.2 message with the smallest header, spelled as the toolkit writes it.
std::string xmlMessage(std::string_view inBody);
std::string wbxmlMessage(std::string_view inBody);

// ---- Straight through the decoder and the encoder, which need neither an engine nor an instance ----

struct DecodedElement {
  SmlProtoElement element;
  OwnedElement<> structure;
};

struct DecodedMessage {
  SmlResult result = SML_ERR_OK;
  OwnedElement<> header;
  std::vector<DecodedElement> elements;  // up to the failure, if there was one
  bool final = false;

  template <typename Structure>
  Structure& at(size_t inIndex) const {
    return *static_cast<Structure*>(elements.at(inIndex).structure.get());
  }
};

DecodedMessage decodeMessage(std::string_view inBytes, SmlEncoding inEncoding);

struct EncodedMessage {
  SmlResult result = SML_ERR_OK;
  std::string bytes;
};

EncodedMessage encodeMessage(const DecodedMessage& inMessage, SmlEncoding inEncoding,
                             SmlVersion inVersion = SML_VERSION_1_2);

EncodedMessage transcode(std::string_view inBytes, SmlEncoding inFrom, SmlEncoding inTo,
                         SmlVersion inVersion = SML_VERSION_1_2);

// ---- Through the toolkit's front door ----

// An initialised toolkit with a context table of its own, for where there is no engine.
class BareToolkit {
 public:
  BareToolkit();
  BareToolkit(const BareToolkit&) = delete;
  ~BareToolkit();
};

// An instance whose callbacks note their names and free what they are given.
class ToolkitInstance {
 public:
  ToolkitInstance(SmlEncoding inEncoding, uint32_t inWorkspaceSize, const char* inName = "test");
  ToolkitInstance(const ToolkitInstance&) = delete;
  ~ToolkitInstance() { KX_smlTerminateInstance(id); }

  static SmlCallbacks callbacks();

  // Adds the bytes to the workspace and processes it.
  SmlResult process(std::string_view inBytes, SmlProcessMode inMode = SML_ALL_COMMANDS);

  // Empties the workspace.
  std::string take();

  SmlInstanceId id = 0;
  SmlResult created = SML_ERR_OK;
  std::vector<std::string_view> calls;  // of the last process()
};

}  // namespace tyko::test
