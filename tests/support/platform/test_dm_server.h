// A scripted DM server for the account of test_device.h. It answers in the DM version and the encoding that the client
// uses, and neither reads nor writes through the engine's toolkit.
#pragma once

#include "test_connection.h"
#include "test_device.h"
#include "test_markup.h"

namespace tyko::test {

// The XML of a server's commands. Each has "#" for its CmdID: the server numbers them from 1 in every message.
namespace dm {

// A Meta; what is empty or 0 is left out.
std::string meta(std::string_view inFormat, std::string_view inType = "", size_t inSize = 0);

// An item; what is empty is left out. The data is escaped, and `inMore` stands behind it, such as "<MoreData/>".
std::string item(std::string_view inTarget, std::string_view inData = "", std::string_view inMeta = "",
                 std::string_view inMore = "");

// Any command, also a Sequence or an Atomic around others.
std::string command(std::string_view inName, std::string_view inContent);

std::string get(std::string_view inTarget);
std::string add(std::string_view inTarget, std::string_view inData, std::string_view inMeta = meta("chr"));
std::string replace(std::string_view inTarget, std::string_view inData, std::string_view inMeta = meta("chr"));
std::string remove(std::string_view inTarget);
std::string copy(std::string_view inSource, std::string_view inTarget);
std::string exec(std::string_view inTarget, std::string_view inData = "");

// With one item for each of the texts.
std::string alert(int inCode, const std::vector<std::string>& inItemData = {});

// A Chal for the Status of the client's header. The nonce is given as raw bytes.
std::string challenge(std::string_view inType, std::string_view inNonce = "");

}  // namespace dm

// The credentials of OMA DM, as base64 text.
std::string basicCredential(std::string_view inName, std::string_view inSecret);
std::string md5Credential(std::string_view inName, std::string_view inSecret, std::string_view inNonce);
std::string hmacCredential(std::string_view inName, std::string_view inSecret, std::string_view inNonce,
                           std::string_view inBody);

struct ClientMessage {
  Request request;
  Element header;
  Element body;

  bool isFinal() const { return body.has("Final"); }
  Element headerStatus() const { return body["Status"]; }

  // The Statuses behind the header's, and their codes.
  std::vector<Element> statuses() const;
  std::vector<int> codes() const;

  // The item of each Results.
  std::vector<Element> results() const;
};

enum class ServerAuth { kNone, kBasic, kMd5, kHmac };

// One reply of the script. Before its commands it holds a Status for the client's header and for each Alert and
// Replace.
struct ServerMessage {
  std::string commands{};
  bool isFinal = true;
  int headerStatus = 200;
  std::string challenge{};
  int commandStatus = 200;

  std::optional<ServerAuth> auth{};  // in place of the server's usual
  std::string secret = kServerSecret;

  // Sent even though the client has not finished its package. Otherwise the server first asks for the rest.
  bool interrupts = false;

  // In this order: on the XML, on the encoded body once it is signed, and on the HTTP reply. They are called inside
  // the engine's send, which also makes them the place to act in the middle of a session.
  std::function<void(std::string&)> editXml{};
  std::function<void(std::string&)> editBody{};
  std::function<void(Reply&)> editReply{};
};

// Serves kServerOrigin for as long as the platform is not reset, which it must live to see. Beyond its script it
// answers with Statuses alone, which ends a session.
class DmServer {
 public:
  DmServer();
  DmServer(const DmServer&) = delete;

  // Begins anew, and forgets what it has received.
  void script(std::vector<ServerMessage> inMessages);

  // Answers one request, for a test that has a handler of its own.
  Reply answer(const Request& inRequest);

  const std::vector<ClientMessage>& received() const { return received_; }

  // Those of all messages received.
  std::vector<Element> statuses() const;
  std::vector<int> codes() const;
  std::vector<Element> results() const;

  ServerAuth auth = ServerAuth::kBasic;  // a Cred is sent until the client answers 212
  std::string nonce = kServerNonce;      // follows the client's challenges
  size_t maxMsgSize = 0;                 // announced unless 0
  size_t maxObjSize = 0;

 private:
  ServerMessage nextMessage(const ClientMessage& inMessage);
  std::string headerFor(const ClientMessage& inMessage, const ServerMessage& inReply) const;

  std::vector<ServerMessage> script_;
  size_t position_ = 0;
  bool awaitsFinal_ = false;
  bool isAccepted_ = false;
  std::vector<ClientMessage> received_;
};

}  // namespace tyko::test
