// Other programs as peers, so that expected values do not come from the code under test.
#pragma once

#include <string>
#include <string_view>

namespace tyko::test {

// Runs a shell command with that standard input and returns its standard output. Throws when it fails or is missing.
std::string runPeer(const std::string& inCommand, std::string_view inInput);

// By openssl. The digests are raw bytes; the key has fewer than 64.
std::string peerMd5(std::string_view inData);
std::string peerHmacSha1(std::string_view inKey, std::string_view inData);
std::string peerBase64(std::string_view inData);

// By xml2wbxml.
std::string peerWbxml(std::string_view inXml, const std::string& inOptions = "");

}  // namespace tyko::test
