#include "test_peers.h"

#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>

#include "test_bytes.h"

namespace tyko::test {

namespace {

std::string run(const std::string& inCommand, std::string_view inInput) {
  const std::unique_ptr<FILE, int (*)(FILE*)> input(tmpfile(), fclose);
  if (!input) throw std::runtime_error("no temporary file for " + inCommand);
  if (!inInput.empty()) fwrite(inInput.data(), 1, inInput.size(), input.get());
  fflush(input.get());

  FILE* pipe = popen(("(" + inCommand + ") </dev/fd/" + std::to_string(fileno(input.get()))).c_str(), "r");
  if (pipe == nullptr) throw std::runtime_error("cannot start " + inCommand);
  std::string output;
  for (int byte = 0; (byte = fgetc(pipe)) != EOF;) output += static_cast<char>(byte);
  if (pclose(pipe) != 0) throw std::runtime_error("failed: " + inCommand);
  return output;
}

// A fault sweep asks the same question in every run.
std::string runOnce(const std::string& inCommand, std::string_view inInput) {
  static std::mutex mutex;
  static std::map<std::pair<std::string, std::string>, std::string> answers;
  const std::lock_guard lock(mutex);
  const std::pair<std::string, std::string> question(inCommand, inInput);
  if (!answers.contains(question)) answers.emplace(question, run(inCommand, inInput));
  return answers.at(question);
}

}  // namespace

std::string runPeer(const std::string& inCommand, std::string_view inInput) { return run(inCommand, inInput); }

std::vector<std::string> nulEndedTexts(std::string_view inOutput) {
  std::vector<std::string> texts;
  for (std::string_view rest = inOutput; !rest.empty(); rest.remove_prefix(texts.back().size() + 1)) {
    texts.emplace_back(rest.substr(0, rest.find('\0')));
  }
  return texts;
}

std::string peerMd5(std::string_view inData) { return runOnce("openssl dgst -md5 -binary", inData); }

// openssl takes no empty key. HMAC pads its key with zeros anyway, so one more changes nothing.
std::string peerHmacSha1(std::string_view inKey, std::string_view inData) {
  return runOnce("openssl dgst -sha1 -binary -mac HMAC -macopt hexkey:" + toHex(inKey) + "00", inData);
}

std::string peerBase64(std::string_view inData) { return runOnce("openssl base64 -A", inData); }

std::string peerWbxml(std::string_view inXml, const std::string& inOptions) {
  std::string wbxml = runOnce("xml2wbxml " + inOptions + " -o - - 2>/dev/null", inXml);
  if (wbxml.empty()) throw std::runtime_error("xml2wbxml refused " + std::string(inXml));
  return wbxml;
}

std::string peerXml(std::string_view inWbxml) { return runOnce("wbxml2xml -m 0 -o - - 2>/dev/null", inWbxml); }

// A capture file of one frame that holds the document alone, with the link type that tshark hands to the dissector
// that its option names.
std::string peerWbxmlStrings(std::string_view inDocument) {
  constexpr uint32_t kFirstUserLinkType = 147;
  // In the machine's byte order, which the first field tells the reader.
  const auto u16 = [](uint16_t inValue) { return std::string(reinterpret_cast<const char*>(&inValue), 2); };
  const auto u32 = [](uint32_t inValue) { return std::string(reinterpret_cast<const char*>(&inValue), 4); };
  const auto size = static_cast<uint32_t>(inDocument.size());
  const std::string capture = u32(0xA1B2C3D4) + u16(2) + u16(4) + u32(0) + u32(0) + u32(0xFFFF) +
                              u32(kFirstUserLinkType) + u32(0) + u32(0) + u32(size) + u32(size) +
                              std::string(inDocument);
  return runOnce(R"tshark(tshark -r - -o 'uat:user_dlts:"User 0 (DLT=147)","wbxml","0","","0",""' )tshark"
                 "-T fields -e wbxml.string_table_item_string 2>/dev/null",
                 capture);
}

}  // namespace tyko::test
