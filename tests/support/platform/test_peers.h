// Other programs as peers, so that expected values do not come from the code under test.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tyko::test {

// Runs a shell command with that standard input and returns its standard output. Throws when it fails or is missing.
std::string runPeer(const std::string& inCommand, std::string_view inInput);

// The texts of a peer's output that ends each one with a NUL, as one run over many documents writes them.
std::vector<std::string> nulEndedTexts(std::string_view inOutput);

// By openssl. The digests are raw bytes; the key has fewer than 64.
std::string peerMd5(std::string_view inData);
std::string peerHmacSha1(std::string_view inKey, std::string_view inData);
std::string peerBase64(std::string_view inData);

// By xml2wbxml.
std::string peerWbxml(std::string_view inXml, const std::string& inOptions = "");

// By wbxml2xml, in compact form, for a document that names its language by its public identifier.
std::string peerXml(std::string_view inWbxml);

// The texts of a WBXML document's string table as tshark's WBXML dissector reads them, one a line.
std::string peerWbxmlStrings(std::string_view inDocument);

}  // namespace tyko::test
