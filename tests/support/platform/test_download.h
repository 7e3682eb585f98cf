// Download scenarios.
#pragma once

#include "test_connection.h"
#include "test_engine.h"
#include "tyko/download.h"

namespace tyko::test {

constexpr const char* kDescriptorUrl = "http://dl.example/package.dd";
constexpr const char* kObjectUrl = "http://cdn.example:81/package.bin";
constexpr const char* kNotifyUrl = "http://dl.example/notify";

// The leaf for TYKO_triggerDLSession, and its markup for treeFile().
constexpr const char* kUrlNode = "./PackageUrl";
std::string urlNode(const std::string& inUrl = kDescriptorUrl);

// Bytes that repeat at no distance a misplaced piece could have. Each seed gives others.
std::string packageBytes(size_t inSize, uint32_t inSeed = 1);

// A descriptor with type, size and these URLs; an empty one is left out.
std::string descriptor(uint64_t inSize, const std::string& inObjectUrl = kObjectUrl,
                       const std::string& inNotifyUrl = kNotifyUrl);
Reply descriptorReply(const std::string& inDescriptor);

// The object with that ETag as a server gives it that honours Range and If-Match.
Reply objectReply(const Request& inRequest, const std::string& inObject, const std::string& inTag = "\"v1\"");

// Scripts the three URLs above for a download of the object that succeeds.
void servePackage(const std::string& inObject);

// Starts the engine on a tree that holds only the URL, requests the download and runs until nothing is left to do.
// Returns the first of those calls' failures; the download's own result is in the session reports.
TYKO_Error runDownload(TestEngine& ioEngine, const std::string& inUrl = kDescriptorUrl,
                       TYKO_DLPromptFunc inPrompt = nullptr, TYKO_DLWriterFunc inWriter = nullptr);

}  // namespace tyko::test
