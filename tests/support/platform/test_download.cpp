#include "test_download.h"

#include <random>

#include "tyko/config.h"
#include "tyko_utl_error.h"

namespace tyko::test {
namespace {

std::string element(const std::string& inName, const std::string& inValue) {
  return inValue.empty() ? "" : "  <" + inName + ">" + inValue + "</" + inName + ">\n";
}

}  // namespace

std::string urlNode(const std::string& inUrl) { return leafNode("PackageUrl", inUrl); }

std::string packageBytes(size_t inSize, uint32_t inSeed) {
  std::minstd_rand random(inSeed);
  std::string bytes(inSize, 0);
  for (char& byte : bytes) byte = static_cast<char>(random() >> 8);
  return bytes;
}

std::string descriptor(uint64_t inSize, const std::string& inObjectUrl, const std::string& inNotifyUrl) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<media xmlns=\"http://www.openmobilealliance.org/xmlns/dd\">\n" +
         element("type", "application/octet-stream") + element("size", std::to_string(inSize)) +
         element("objectURI", inObjectUrl) + element("installNotifyURI", inNotifyUrl) + "</media>\n";
}

Reply descriptorReply(const std::string& inDescriptor) {
  return httpReply(inDescriptor, "Content-Type: application/vnd.oma.dd+xml\r\n");
}

Reply objectReply(const Request& inRequest, const std::string& inObject, const std::string& inTag) {
  const std::string tag = "ETag: " + inTag + "\r\n";
  if (inRequest.field("If-Match").value_or(inTag) != inTag) return httpReply("", "", 412);
  const auto range = inRequest.field("Range");
  if (!range) return httpReply(inObject, tag);
  const size_t first = std::stoul(range->substr(range->find('=') + 1));
  if (first >= inObject.size()) return httpReply("", "", 416);
  return httpReply(inObject.substr(first),
                   tag + "Content-Range: bytes " + std::to_string(first) + "-" + std::to_string(inObject.size() - 1) +
                       "/" + std::to_string(inObject.size()) + "\r\n",
                   206);
}

void servePackage(const std::string& inObject) {
  serve(kDescriptorUrl, [size = inObject.size()](const Request&) { return descriptorReply(descriptor(size)); });
  serve(kObjectUrl, [inObject](const Request& inRequest) { return objectReply(inRequest, inObject); });
  serve(kNotifyUrl, [](const Request&) { return httpReply("", "", 204); });
}

TYKO_Error runDownload(TestEngine& ioEngine, const std::string& inUrl, TYKO_DLPromptFunc inPrompt,
                       TYKO_DLWriterFunc inWriter) {
  TYKO_TRY(ioEngine.create());
  // Every request needs a default account, and in this mode the tree need not hold one.
  TYKO_TRY(TYKO_Config_setDMAccSingle(1));
  TYKO_TRY(ioEngine.start(treeFile(urlNode(inUrl))));
  TYKO_TRY(TYKO_triggerDLSession(kUrlNode, inPrompt, inWriter, nullptr));
  return TYKO_run();
}

}  // namespace tyko::test
