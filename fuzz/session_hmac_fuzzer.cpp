// A live session with an account whose server must sign every reply with an HMAC. The target signs each body of the
// input with the nonce that the client's last challenge gave, so that what the fuzzer changes passes the check and
// reaches the commands behind it.
#include "session_fuzzing.h"
#include "test_bytes.h"

using namespace tyko::test;

namespace {

TreeFile hmacTree(DmVersion inVersion) {
  TreeFile tree = sessionFuzzTree(inVersion);
  if (inVersion == DmVersion::k112) return tree.leaf("./Ext/MinServerAuth", "syncml:auth-MAC");
  return tree.leaf(AccountPaths(inVersion).account + "/AppAuth/APPSRV/AAuthType", "HMAC");
}

const std::string kTree112 = hmacTree(DmVersion::k112).text();
const std::string kTree12 = hmacTree(DmVersion::k12).text();

// Each round starts on the stored nonce.
std::string gNonce;

Reply signedReply(const Element& inMessage, std::string_view inBody) {
  const Element& headerStatus = inMessage["SyncBody/Status"];
  if (headerStatus.has("Chal/Meta/NextNonce")) gNonce = fromBase64(headerStatus["Chal/Meta/NextNonce"].text);
  const std::string mac = hmacCredential(kServerId, kServerSecret, gNonce, inBody);
  return httpReply(inBody,
                   std::string("x-syncml-hmac: algorithm=MD5, username=\"") + kServerId + "\", mac=" + mac + "\r\n");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize) {
  gNonce = kServerNonce;
  return fuzzSessionInput(inData, inSize, kTree112, kTree12, signedReply);
}
