/*
 * Runs whole downloads against scripted servers and checks the result from outside: the code the
 * session ends with, the stored bytes, the progress, the log and the requests sent. The usual path
 * is descriptor, prompt, object, install notification, and the tests disturb it at each of these
 * stages. A test first sets up servers, `prompt`, `writer` or `configure`, then calls download(),
 * which makes a new engine, runs `configure` on it and drives the session as far as it goes.
 * Tables call startOver() before each row; it restores the default servers and clears the hooks,
 * so a row must arrange its own conditions after that call.
 */
#include "download_fixture.h"

namespace tyko::test {
namespace {

using testing::IsEmpty;
using testing::SizeIs;

// Gives only the header, so that a test can append chunk framing by hand, malformed framing
// included. Each field in `inFields` must bring its own CR LF.
std::string chunkedOk(const std::string& inFields = "") {
  return "HTTP/1.1 200 OK\r\n" + inFields + "Transfer-Encoding: chunked\r\n\r\n";
}

// A prompt that answers false does not end the download: it leaves it waiting for
// TYKO_notifyDLSessionProceed(), which download() shows as kNotEnded. A test can thus tell from
// the result whether the prompt was asked.
bool decline(const TYKO_DD*, TYKO_SessionContext*) { return false; }

// The code is a template argument, so each instance is a plain function without captured state
// that can be assigned to `writer`.
template <TYKO_Error kError>
TYKO_Error failingWriter(const TYKO_DD*, uint32_t, const uint8_t*, uint32_t, TYKO_SessionContext*) {
  return kError;
}

// Does something between two reads of the body.
Reply interrupted(Reply inReply, std::function<void()> inAction) {
  // `inRead` counts the bytes of the reply already read, header included. The reply must therefore
  // arrive in at least two reads, or the action never runs; callers use splitInto() where one read
  // could take it all.
  inReply.beforeRead = [inAction, done = false](size_t inRead) mutable {
    // The flag is set before the action runs and lives in the closure. serveAlways() returns a
    // copy of the reply for each request, so the action runs once per answer and not once per
    // test.
    if (inRead > 0 && !std::exchange(done, true)) inAction();
  };
  return inReply;
}

// The plain course from end to end, with every request compared as a whole text. A change in the
// order or spelling of a header field fails here, even if a server would take both.
TEST_F(DownloadTest, FetchesDescriptorAndObjectAndNotifies) {
  // Settings go through `configure` because download() destroys the engine and creates a new one;
  // it calls this after the creation and before the request.
  configure = [] {
    TYKO_Config_setOMADLUserAgentName("Agent/1");
    TYKO_Config_setDLHttpAuthentication(TYKO_HTTP_AUTH_BASIC, "user", "pw");
  };
  prompt = [](const TYKO_DD* inDescriptor, TYKO_SessionContext*) {
    EXPECT_EQ(inDescriptor->size, 12000u);
    EXPECT_STREQ(inDescriptor->strField[TYKO_DD_OBJECT_URI], kObjectUrl);
    // Holds the download after the descriptor, so that the state between the two transfers can be
    // looked at.
    return false;
  };
  ASSERT_EQ(download(), kNotEnded);
  EXPECT_THAT(sentRequests(), SizeIs(1));
  // The wait for the user may be long, so the descriptor's connection must be closed by now and
  // not kept for the object.
  EXPECT_EQ(openConnections(), 0);

  // The confirmation takes the place of a prompt that returns true. The download then goes on from
  // the descriptor it already has: the three requests counted below include no second one for it.
  TYKO_notifyDLSessionProceed();
  run();
  EXPECT_EQ(result(), TYKO_ERR_OK);
  EXPECT_TRUE(stored(object));
  // A resume record left behind after success would make a later download try to continue a
  // package that is already whole.
  EXPECT_FALSE(hasRecord());
  // The first report comes before any byte is stored and already carries the descriptor's size as
  // the total.
  EXPECT_EQ(progressReports().front(), (Progress{0, 12000}));
  EXPECT_EQ(progressReports().back(), (Progress{12000, 12000}));

  // Holds the part that the descriptor's request and the notification share. The Authorization
  // value is the Base64 form of `user:pw`, as HTTP's Basic scheme builds it from the login set
  // above.
  const auto common = [](const std::string& inHost) {
    return " HTTP/1.1\r\nCache-Control: no-cache\r\nConnection: close\r\nAccept-Language: en\r\n"
           "Accept-Charset: utf-8\r\nUser-Agent: Agent/1\r\nHost: " +
           inHost + "\r\nAuthorization: Basic dXNlcjpwdw==\r\n";
  };
  ASSERT_THAT(sentRequests(), SizeIs(3));
  EXPECT_EQ(sentRequests()[0].text,
            "GET /package.dd" + common("dl.example") + "Accept: application/vnd.oma.dd+xml, */* \r\n\r\n");
  // The login is for the descriptor's server alone.
  EXPECT_EQ(sentRequests()[1].text,
            "GET /package.bin HTTP/1.1\r\nCache-Control: no-cache\r\nConnection: close\r\nAccept-Language: en\r\n"
            "Accept-Charset: utf-8\r\nUser-Agent: Agent/1\r\nHost: cdn.example:81\r\nAccept: */*\r\n\r\n");
  // The notification goes to the descriptor's host, so it has the login again. Its length of 11 is
  // that of `900 Success`: three digits, a blank and seven letters.
  EXPECT_EQ(sentRequests()[2].text,
            "POST /notify" + common("dl.example") + "Accept: */*\r\nContent-Length: 11\r\n\r\n900 Success");
}

// A descriptor names where the other requests go: the login must not follow it to another scheme, host or port.
TEST_F(DownloadTest, SendsTheLoginOnlyToTheOriginOfTheFirstRequest) {
  const struct {
    const char* name;
    const char* first;
    const char* object;
    const char* notify;
    bool objectHasLogin;
    bool notifyHasLogin;
  } cases[] = {
      {"https descriptor, plain http elsewhere", "https://dl.example/package.dd", "http://evil.example/package.bin",
       "http://evil.example/notify", false, false},
      {"same host over plain http", "https://dl.example/package.dd", "http://dl.example/package.bin",
       "http://dl.example:443/notify", false, false},
      {"another port", "http://dl.example/package.dd", "http://dl.example:8080/package.bin",
       "http://dl.example:80/notify", false, true},
      {"same origin", "https://dl.example/package.dd", "HTTPS://DL.example:443/package.bin",
       "https://dl.example/notify", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    startOver();
    configure = [] { TYKO_Config_setDLHttpAuthentication(TYKO_HTTP_AUTH_BASIC, "user", "pw"); };
    // The default servers know only the usual URLs, so each row serves its own three.
    serveAlways(c.first, descriptorReply(descriptor(object.size(), c.object, c.notify)));
    serve(c.object, [this](const Request& inRequest) { return objectReply(inRequest, object); });
    serveAlways(c.notify, httpReply("", "", 204));
    ASSERT_EQ(download(c.first), TYKO_ERR_OK);
    const std::vector<Request> requests = sentRequests();
    ASSERT_THAT(requests, SizeIs(3));
    // The first request defines the origin, so it carries the login in every row; only the other
    // two depend on the table.
    EXPECT_EQ(requests[0].field("Authorization"), "Basic dXNlcjpwdw==");
    EXPECT_EQ(requests[1].field("Authorization").has_value(), c.objectHasLogin) << requests[1].text;
    EXPECT_EQ(requests[2].field("Authorization").has_value(), c.notifyHasLogin) << requests[2].text;
  }
}

// Combines body framings with read sizes, so that a read can end inside a status line, a field
// name, a chunk size or the CR LF after a chunk. The parsers must keep their state from one read
// to the next.
TEST_F(DownloadTest, StoresTheSameBytesHoweverTheRepliesAreSplit) {
  // The body begins with the very bytes that end a chunked body. A reader that looked for them,
  // instead of counting the bytes of each chunk, would stop at once and store nothing of the 45.
  const std::string small = "0\r\n\r\n" + object.substr(0, 40);
  // The field name is in lower case, a tab follows the colon and the type has a parameter. If any
  // of this kept the type from being recognized, the descriptor would be stored as the object and
  // the comparison below would fail.
  const Reply dd = chunkedReply(descriptor(small.size()), 50, "content-type:\tapplication/vnd.oma.dd2+xml; a=b\r\n");
  for (const Reply& reply : {httpReply(small), chunkedReply(small, 1), chunkedReply(small, 17)}) {
    // A framed chunk of the descriptor is a few bytes longer than its 50 bytes of data. With reads
    // of 48 to 53 bytes the end of a read therefore moves a little from chunk to chunk and crosses
    // the framing at different places.
    for (const size_t readSize : {1, 2, 3, 5, 7, 11, 48, 49, 50, 51, 52, 53, 5000}) {
      startOver();
      serveAlways(kDescriptorUrl, dd.splitInto({readSize}));
      serveAlways(kObjectUrl, reply.splitInto({readSize}));
      ASSERT_EQ(download(), TYKO_ERR_OK) << readSize;
      ASSERT_EQ(storedPackage(), small) << readSize;
    }
  }
}

TEST_F(DownloadTest, AwaitsTheCloseOfABodyWithoutLength) {
  // With neither a Content-Length nor chunks, the close of the connection ends the body, and the
  // descriptor's size of 12000 is the only measure of whether it is whole.
  const std::string whole = "HTTP/1.1 200 OK\r\n\r\n" + object;
  // Having 12000 bytes is not enough: the connection must also close cleanly, as the last row
  // shows, where all the bytes arrive and then the connection breaks. Bytes beyond the size are a
  // fatal error, while one byte too few counts as a broken connection.
  const std::pair<Reply, TYKO_Error> cases[] = {
      {{whole}, TYKO_ERR_OK},
      {{whole + "more"}, TYKO_ERR_COMMS_FATAL},
      {Reply{whole}.cutAfter(whole.size() - 1), TYKO_ERR_COMMS_NON_FATAL},
      {{.bytes = whole, .end = TYKO_ERR_COMMS_NON_FATAL}, TYKO_ERR_COMMS_NON_FATAL},
  };
  for (const auto& [reply, code] : cases) {
    startOver();
    // One read ends exactly at the descriptor's size.
    serveAlways(kObjectUrl, reply.splitInto({whole.size() - object.size(), 4000}));
    EXPECT_EQ(download(), code);
    EXPECT_EQ(notified(), code == TYKO_ERR_OK ? "900 Success" : "");
  }
}

// Interim answers (RFC 9110 §15.2) come before the answer to each request. A 101 answers a switch of protocols that no
// request asks for, and the room for a header bounds the interim answers too.
TEST_F(DownloadTest, PassesOverInterimAnswers) {
  // Two answers in a row, one of them with a field, so that passing over a single bare status line
  // is not enough.
  const std::string interim = "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 103 Early Hints\r\nLink: </a>\r\n\r\n";
  const auto behindInterim = [&](Reply inReply) {
    inReply.bytes.insert(0, interim);
    return inReply;
  };
  // Reads of 7 bytes spread the 65 interim bytes over many reads. Reads of up to 5000 bytes can
  // bring the interim answers, the final header and the start of the body together, and none of
  // that body may be lost.
  for (const size_t readSize : {7, 5000}) {
    startOver();
    serveAlways(kDescriptorUrl, behindInterim(descriptorReply(descriptor(object.size()))).splitInto({readSize}));
    serveAlways(kObjectUrl, behindInterim(httpReply(object)).splitInto({readSize}));
    serveAlways(kNotifyUrl, behindInterim(httpReply("", "", 204)).splitInto({readSize}));
    ASSERT_EQ(download(), TYKO_ERR_OK) << readSize;
    EXPECT_TRUE(stored(object));
    EXPECT_EQ(notified(), "900 Success");
  }

  // Each interim answer has 25 bytes, so the loop stops after 205 of them, at 5125 bytes. Each one
  // alone is short; only their sum goes beyond the limit.
  std::string endless;
  while (endless.size() <= 5120) endless += "HTTP/1.1 100 Continue\r\n\r\n";
  // A good answer with the whole object follows in both rows, so the download fails because of
  // what comes before it and not for want of an answer.
  const std::pair<std::string, TYKO_Error> cases[] = {
      {"HTTP/1.1 101 Switching Protocols\r\n\r\n" + httpReply(object).bytes, TYKO_ERR_COMMS_HTTP_ERROR},
      {endless + httpReply(object).bytes, TYKO_ERR_COMMS_FATAL},
  };
  for (const auto& [reply, code] : cases) {
    startOver();
    serveAlways(kObjectUrl, {reply});
    EXPECT_EQ(download(), code);
  }
}

// The fragment is for the client alone (RFC 3986 §3.5): no request line carries it (RFC 9112 §3.2.1), in either form.
TEST_F(DownloadTest, LeavesTheFragmentOutOfEveryRequest) {
  // Covers both forms of the request target: the path alone, and the absolute URL that the setting
  // asks for.
  for (const bool isAbsolute : {false, true}) {
    startOver();
    configure = [isAbsolute] { TYKO_Config_setIsOMADLAbsoluteURL(isAbsolute ? 1 : 0); };
    // The fragments differ for descriptor, object and notification, because the three URLs reach
    // the engine by different ways: the first from the caller, the others from the descriptor.
    serveDescriptor(descriptor(object.size(), kObjectUrl + std::string("#object"), kNotifyUrl + std::string("#n")));
    ASSERT_EQ(download(kDescriptorUrl + std::string("#descriptor")), TYKO_ERR_OK);
    std::vector<std::string> targets;
    for (const Request& request : sentRequests()) targets.push_back(request.target());
    const std::vector<std::string> expected = isAbsolute
                                                  ? std::vector<std::string>{kDescriptorUrl, kObjectUrl, kNotifyUrl}
                                                  : std::vector<std::string>{"/package.dd", "/package.bin", "/notify"};
    EXPECT_EQ(targets, expected);
  }
}

// The mark stands before the XML declaration, which is otherwise accepted only at the very start.
// This takes it through the HTTP reply and the whole download, not the parser alone.
TEST_F(DownloadTest, TakesADescriptorBehindAByteOrderMark) {
  serveDescriptor("\xEF\xBB\xBF" + descriptor(object.size()));
  EXPECT_EQ(download(), TYKO_ERR_OK);
  EXPECT_TRUE(stored(object));
  EXPECT_EQ(notified(), "900 Success");
}

// Replaces the first occurrence only. `inFrom` must occur: otherwise find() gives npos and
// replace() throws std::out_of_range, so a row whose text no longer matches the descriptor fails
// instead of testing an unchanged one.
std::string replaced(std::string inText, const std::string& inFrom, const std::string& inTo) {
  return inText.replace(inText.find(inFrom), inFrom.size(), inTo);
}

// A descriptor is as long as its Content-Length says (RFC 9112 §6.3): bytes that come after those are no part of it,
// whether they would spoil it or complete one that the length cuts short. A length that is no number frames nothing
// that could be read.
TEST_F(DownloadTest, ReadsADescriptorNoFurtherThanItsLength) {
  const std::string text = descriptor(object.size());
  // Cutting here leaves every element whole and takes away just the root's end tag. The row that
  // uses it still sends the tag, behind the length, where it must not count.
  const size_t rootEnd = text.rfind("</media>");
  // Written by hand for lengths that do not match the text. Cut to 32 bits, 4294967297 would be 1;
  // read up to the first character that is no digit, `12x` would be 12. Both must be refused
  // instead of being shortened.
  const std::string header = "HTTP/1.1 200 OK\r\nContent-Type: application/vnd.oma.dd+xml\r\nContent-Length: ";
  const struct {
    const char* name;
    std::string reply;
    TYKO_Error code;
  } cases[] = {
      {"bytes beyond the length", descriptorReply(text).bytes + "<media/>", TYKO_ERR_OK},
      {"a length that ends before the root's end",
       descriptorReply(text.substr(0, rootEnd)).bytes + text.substr(rootEnd), TYKO_ERR_DL_BAD_DESCRIPTOR},
      {"a length of 0", header + "0\r\n\r\n" + text, TYKO_ERR_DL_BAD_DESCRIPTOR},
      {"a length of more than 32 bits", header + "4294967297\r\n\r\n" + text, TYKO_ERR_DL_BAD_DESCRIPTOR},
      {"a length that is no number", header + "12x\r\n\r\n" + text, TYKO_ERR_DL_BAD_DESCRIPTOR},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    startOver();
    serveAlways(kDescriptorUrl, {c.reply});
    EXPECT_EQ(download(), c.code);
    // Holds in both directions: an accepted descriptor leads to a request for the object, a
    // refused one to none.
    EXPECT_EQ(requestsTo(kObjectUrl).empty(), c.code != TYKO_ERR_OK);
  }
}

// A descriptor is read as other XML readers read it and as its schema allows. What it refuses, it refuses before
// anything is fetched, with the descriptor's code and without install notification, whatever the setting.
TEST_F(DownloadTest, ReadsTheDescriptorAsXmlAndItsSchemaAllow) {
  const std::string size = "<size>12000</size>";
  // Each row is the default descriptor with one edit, so its outcome can be put down to that edit.
  // The texts to replace, such as `size`, must match what descriptor() writes to the letter.
  const auto edited = [&](const std::string& inFrom, const std::string& inTo) {
    return replaced(descriptor(object.size()), inFrom, inTo);
  };
  const struct {
    const char* name;
    std::string descriptor;
    TYKO_Error code;
  } cases[] = {
      {"encoding in lower case", edited("UTF-8", "utf-8"), TYKO_ERR_OK},
      {"encoding in mixed case", edited("UTF-8", "uTf-8"), TYKO_ERR_OK},
      {"size with blanks", edited(size, "<size> 12000\r\n</size>"), TYKO_ERR_OK},
      {"size twice", edited(size, "<size>5</size><size>70000</size>"), TYKO_ERR_DL_BAD_DESCRIPTOR},
      {"object URL twice", edited(size, size + "<objectURI>http://other.example/x</objectURI>"),
       TYKO_ERR_DL_BAD_DESCRIPTOR},
      {"notify URL twice", edited(size, size + "<installNotifyURI>http://other.example/n</installNotifyURI>"),
       TYKO_ERR_DL_BAD_DESCRIPTOR},
      {"control byte", edited("octet-stream", "octet\x1B-stream"), TYKO_ERR_DL_BAD_DESCRIPTOR},
      {"declaration after a blank", " " + descriptor(object.size()), TYKO_ERR_DL_BAD_DESCRIPTOR},
      {"declaration after a comment", "<!-- -->" + descriptor(object.size()), TYKO_ERR_DL_BAD_DESCRIPTOR},
      {"empty-element tags", edited(size, size + "<nextURL/><extra/>"), TYKO_ERR_OK},
      {"empty pairs", edited(size, size + "<nextURL></nextURL><extra></extra>"), TYKO_ERR_OK},
      {"line ends CR LF", replaced(descriptor(object.size()), "\n", "\r\n"), TYKO_ERR_OK},
      {"entity that XML does not define", edited(size, size + "<description>&nbsp;</description>"),
       TYKO_ERR_DL_BAD_DESCRIPTOR},
      {"second root", descriptor(object.size()) + "<media><objectURI>http://other.example/x</objectURI></media>",
       TYKO_ERR_DL_BAD_DESCRIPTOR},
      {"text after the root", descriptor(object.size()) + "x", TYKO_ERR_DL_BAD_DESCRIPTOR},
  };
  // A descriptor that cannot be read gives no notification URL to rely on, not even one that stood
  // before the fault. The refused rows must therefore stay silent with the setting on as well as
  // off.
  for (const bool notifiesAll : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      startOver();
      // A nonzero argument has every outcome notified, in spite of the setter's name; with zero
      // only a success is.
      configure = [notifiesAll] { TYKO_Config_setInstallNotifySuccessOnly(notifiesAll); };
      serveDescriptor(c.descriptor);
      EXPECT_EQ(download(), c.code);
      EXPECT_EQ(notified(), c.code == TYKO_ERR_OK ? "900 Success" : "");
      EXPECT_EQ(requestsTo(kObjectUrl).empty(), c.code != TYKO_ERR_OK);
    }
  }
}

// The descriptor's URL is no object's: a descriptor that names none has nothing fetched, whatever the checks. An
// empty-element tag is the same as an empty pair.
TEST_F(DownloadTest, FetchesNothingForADescriptorThatNamesNoObject) {
  const std::string full = descriptor(object.size());
  const std::string objectUri = std::string("<objectURI>") + kObjectUrl + "</objectURI>";
  const std::string type = "<type>application/octet-stream</type>";
  // Two expected codes for each row, without and with the version check. A missing object URL is
  // refused either way. An empty DDVersion or a missing type is refused only with the check on,
  // and otherwise the object is fetched as usual.
  const struct {
    const char* name;
    std::string descriptor;
    TYKO_Error unchecked;
    TYKO_Error checked;
  } cases[] = {
      {"no objectURI", descriptor(object.size(), ""), TYKO_ERR_DL_BAD_DESCRIPTOR, TYKO_ERR_DL_BAD_DESCRIPTOR},
      {"empty objectURI tag", replaced(full, objectUri, "<objectURI/>"), TYKO_ERR_DL_BAD_DESCRIPTOR,
       TYKO_ERR_DL_BAD_DESCRIPTOR},
      {"empty objectURI pair", replaced(full, objectUri, "<objectURI></objectURI>"), TYKO_ERR_DL_BAD_DESCRIPTOR,
       TYKO_ERR_DL_BAD_DESCRIPTOR},
      {"empty DDVersion tag", replaced(full, type, type + "<DDVersion/>"), TYKO_ERR_OK, TYKO_ERR_DL_BAD_DESCRIPTOR},
      {"empty DDVersion pair", replaced(full, type, type + "<DDVersion></DDVersion>"), TYKO_ERR_OK,
       TYKO_ERR_DL_BAD_DESCRIPTOR},
      {"no type", replaced(full, type, ""), TYKO_ERR_OK, TYKO_ERR_DL_BAD_DESCRIPTOR},
  };
  for (const int32_t checks : {0, 1}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (checks != 0 ? ", checked" : ", unchecked"));
      startOver();
      configure = [checks] { TYKO_Config_setDDVersionCheck(checks); };
      serveDescriptor(c.descriptor);
      const TYKO_Error code = checks != 0 ? c.checked : c.unchecked;
      EXPECT_EQ(download(), code);
      // A second request to this URL would mean that the descriptor's own address was taken for
      // that of the object.
      EXPECT_THAT(requestsTo(kDescriptorUrl), SizeIs(1));
      EXPECT_EQ(requestsTo(kObjectUrl).empty(), code != TYKO_ERR_OK);
      EXPECT_EQ(notified(), code == TYKO_ERR_OK ? "900 Success" : "");
    }
  }
}

// XML reads each line end of a value as LF; a reference to CR is a CR.
TEST_F(DownloadTest, HandsTheHostEachLineEndAsLf) {
  // Static, because the prompt below captures nothing and still has to hand the text out to the
  // test.
  static std::string description;
  serveDescriptor(
      replaced(descriptor(object.size()), "<size>", "<description>one\r\ntwo\rthree&#13;\r\n</description><size>"));
  prompt = [](const TYKO_DD* inDescriptor, TYKO_SessionContext*) {
    description = inDescriptor->strField[TYKO_DD_DESCRIPTION];
    return true;
  };
  EXPECT_EQ(download(), TYKO_ERR_OK);
  // CR LF after `one` and the lone CR after `two` each become one LF. After `three` the reference
  // gives a CR that stays, and the CR LF behind it becomes LF. The `\r\n` at the end is thus a
  // decoded CR and a line end, not a line end left as it was.
  EXPECT_EQ(description, "one\ntwo\nthree\r\n");
  EXPECT_TRUE(stored(object));
}

TEST_F(DownloadTest, KeepsItsModeWhenTheAlternativeIsSwitchedOnMeanwhile) {
  // Reads of 20 bytes make sure that the call comes while the descriptor is only partly read, when
  // the download has already begun in its own mode.
  serveAlways(kDescriptorUrl, interrupted(descriptorReply(descriptor(object.size())).splitInto({20}), TYKO_RUK_create));
  EXPECT_EQ(download(), TYKO_ERR_OK);
  EXPECT_TRUE(stored(object));
}

TEST_F(DownloadTest, NeedsNoMoreMemoryForALargeChunk) {
  // Sends the whole object as a single chunk, so that the chunk grows with the package. The peak
  // is reset only after package and reply are built, which keeps their construction out of the
  // figure.
  const auto peakFor = [&](size_t inSize) {
    const std::string bytes = packageBytes(inSize);
    serveDescriptor(descriptor(inSize));
    serveAlways(kObjectUrl, chunkedReply(bytes, inSize));
    resetHeapPeak();
    EXPECT_EQ(download(), TYKO_ERR_OK);
    EXPECT_TRUE(stored(bytes));
    return heapUse().peakBytes;
  };
  // The peaks must be equal, not just close: a chunk fifty times as large may not cost one byte
  // more, which holds only if its data is passed on piece by piece.
  EXPECT_EQ(peakFor(10000), peakFor(500000));
}

TEST_F(DownloadTest, TakesAResponseThatIsNoDescriptorForTheObjectWithoutAsking) {
  // If the prompt were asked, the download would stay at kNotEnded. Ending with TYKO_ERR_OK shows
  // that it was not.
  prompt = decline;
  EXPECT_EQ(download(kObjectUrl), TYKO_ERR_OK);
  EXPECT_TRUE(stored(object));

  // Chunks give no total in advance, and without a descriptor there is no size from there either.
  // The download has to succeed without knowing it.
  serveAlways(kObjectUrl, chunkedReply("no size", 3));
  EXPECT_EQ(download(kObjectUrl), TYKO_ERR_OK);
  EXPECT_EQ(storedPackage(), "no size");

  // The body has 7 bytes, one more than fits. As no size is announced, the limit can only be
  // noticed while the bytes come in.
  setMaxPackageSize(6);
  EXPECT_EQ(download(kObjectUrl), TYKO_ERR_PACKAGE_TOO_LARGE);

  // An empty body is no object: it ends with the descriptor's error and not as a package of 0
  // bytes.
  serveAlways(kObjectUrl, chunkedReply("", 1));
  EXPECT_EQ(download(kObjectUrl), TYKO_ERR_DL_BAD_DESCRIPTOR);

  // The reply's fields still do not call it a descriptor, but the setting has it read as one. The
  // prompt is therefore asked, declines, and the download waits.
  configure = [] { TYKO_Config_setPkgURLIsAlwaysDD(); };
  serveAlways(kObjectUrl, httpReply(descriptor(5)));
  EXPECT_EQ(download(kObjectUrl), kNotEnded);
}

// Each case runs twice. By default it ends with its code and notifies nobody; with the setting that has every outcome
// notified, it posts its status, if it got as far as a descriptor, and still ends with its code.
TEST_F(DownloadTest, RefusesEachFaultWithItsCodeAndInstallStatus) {
  // These helpers return functions that do the arranging later, because startOver() would undo
  // anything set while the table is built. The replies are captured by value, since the arguments
  // are gone by the time the functions run.
  const auto withObject = [](const Reply& inReply) { return [inReply] { serveAlways(kObjectUrl, inReply); }; };
  const auto withFirst = [](const Reply& inReply) { return [inReply] { serveAlways(kDescriptorUrl, inReply); }; };
  const auto withDescriptor = [](const std::string& inText) { return [inText] { serveDescriptor(inText); }; };
  // Adds the notification URL to the elements, so that a descriptor which can be read but is
  // refused for its content has somewhere to report to.
  const auto withElements = [&](const std::string& inElements) {
    return withDescriptor("<media>" + inElements + "<installNotifyURI>" + kNotifyUrl + "</installNotifyURI></media>");
  };
  // Stores the first 1000 bytes with their record, so that the download asks for the rest and a
  // 206 is a fitting answer. What is wrong in these rows is the Content-Range alone.
  const auto resumedWith = [&](const std::string& inFields, const std::string& inBody) {
    return [=, this] {
      storePart(object.substr(0, 1000));
      serveAlways(kObjectUrl, httpReply(inBody, inFields, 206));
    };
  };
  // Cancels from inside the prompt. When the cancel is accepted the prompt also returns false, so
  // the session has to end through the cancel and not wait for a confirmation.
  const auto declined = [&] {
    prompt = [](const TYKO_DD*, TYKO_SessionContext*) { return TYKO_cancelSession() != TYKO_ERR_OK; };
  };
  const std::string rest = object.substr(1000), ddType = "Content-Type: application/vnd.oma.dd+xml\r\n";
  // `status` is what is posted when every outcome is notified; it is empty where nothing can be
  // posted. Two rows test 32-bit overflow: the length 4294979296 is 2^32 + 12000, and the chunk
  // size 100002ee0 has 2ee0, which is 12000, in its low 32 bits. Either would look like the right
  // size if its upper bits were dropped.
  const struct {
    const char* name;
    std::function<void()> arrange;
    TYKO_Error code;
    std::string status;
  } cases[] = {
      {"descriptor 401", withFirst(httpReply("", "", 401)), 0x6011, ""},
      {"descriptor moved", withFirst(httpReply("", "Location: http://a/\r\n", 302)), 0x6340, ""},
      {"descriptor cut", withFirst(descriptorReply(descriptor(1)).cutAfter(100)), 0x6303, ""},
      {"descriptor too long", withDescriptor(descriptor(1) + std::string(5120, ' ')), 0x6302, ""},
      {"descriptor badly chunked", withFirst({chunkedOk(ddType) + "zz\r\n"}), 0x6302, ""},
      {"descriptor malformed", withElements("<size>12a</size>"), 0x6407, ""},
      {"descriptor with a character XML forbids", withElements("<name>&#1;</name>"), 0x6407, ""},
      {"no object URL", withElements("<type>t</type><size>1</size>"), 0x6407, "906 Invalid descriptor"},
      {"version 2", withElements("<DDVersion>2.0</DDVersion>"), 0x6407, "951 Invalid DDVersion"},
      {"too large", [] { setMaxPackageSize(11999); }, 0x6214, "901 Insufficient memory"},
      {"store has no size", [] { setMaxPackageSize(0, 0x6001); }, 0x6001, "952 Device Aborted"},
      {"user declines", declined, 0x6404, "902 User cancelled"},
      {"cancel", withObject(interrupted(httpReply(object), TYKO_cancelSession)), 0x6404, "902 User cancelled"},
      {"store full", [&] { writer = failingWriter<0x11>; }, 0x11, "901 Insufficient memory"},
      {"store fails", [&] { writer = failingWriter<0x10>; }, 0x10, "952 Device Aborted"},
      {"object URL with a line break", withDescriptor(descriptor(1, "http://a/&#13;&#10;X:y")), 0x6406,
       "954 Loader Error"},
      {"object URL with a blank", withDescriptor(descriptor(1, "http://a/b c")), 0x6406, "954 Loader Error"},
      {"object URL without path", [] { serveAlways("http://a", {}), serveDescriptor(descriptor(1, "http://a")); },
       0x6406, ""},
      {"object 401", withObject(httpReply("", "", 401)), 0x6011, "954 Loader Error"},
      {"object 404", withObject(httpReply("", "", 404)), 0x6340, "954 Loader Error"},
      {"206 unasked", withObject(httpReply(object, "", 206)), 0x6340, "954 Loader Error"},
      {"always 412", withObject(httpReply("", "", 412)), 0x6340, "954 Loader Error"},
      {"other length", withObject(httpReply(rest)), 0x6407, "905 Attribute mismatch"},
      {"length above 32 bits", withObject({"HTTP/1.1 200 OK\r\nContent-Length: 4294979296\r\n\r\n" + object}), 0x6407,
       "905 Attribute mismatch"},
      {"body too long", withObject({httpReply(object).bytes + "x"}), 0x6302, "905 Attribute mismatch"},
      {"body cut", withObject(httpReply(object).cutAfter(6000)), 0x6303, "903 Loss of Service"},
      {"connection fails", withObject(httpReply(object).cutAfter(6000, 0x6302)), 0x6302, "903 Loss of Service"},
      {"no memory to read", withObject(httpReply(object).cutAfter(6000, 0x11)), 0x11, "901 Insufficient memory"},
      {"chunks cut", withObject(chunkedReply(object, 12000).cutAfter(12055)), 0x6303, "903 Loss of Service"},
      {"chunks short", withObject(chunkedReply(object.substr(0, 11999), 500)), 0x6407, "905 Attribute mismatch"},
      {"chunks long", withObject(chunkedReply(object + "x", 500)), 0x6302, "905 Attribute mismatch"},
      {"chunk size no number", withObject({chunkedOk() + "2ee0\r\n" + object + "\r\nzz\r\n\r\n"}), 0x6302,
       "905 Attribute mismatch"},
      {"chunk size above 32 bits", withObject({chunkedOk() + "100002ee0\r\n" + object + "\r\n0\r\n\r\n"}), 0x6302,
       "905 Attribute mismatch"},
      {"no CR LF after a chunk", withObject({chunkedOk() + "2ee0\r\n" + object + "xx0\r\n\r\n"}), 0x6302,
       "905 Attribute mismatch"},
      {"coding that we do not undo", withObject(httpReply(object, "Transfer-Encoding: gzip, chunked\r\n")), 0x6302,
       "905 Attribute mismatch"},
      {"range starts elsewhere", resumedWith("Content-Range: bytes 0-10999/12000\r\n", rest), 0x6407,
       "905 Attribute mismatch"},
      {"range of another size", resumedWith("Content-Range: bytes 1000-11999/13000\r\n", rest), 0x6407,
       "905 Attribute mismatch"},
      {"range not named", resumedWith("", rest), 0x6407, "905 Attribute mismatch"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    startOver();
    c.arrange();
    EXPECT_EQ(download(), c.code);
    EXPECT_EQ(notified(), "");
    // Whatever a failed download has stored must be a beginning of the object, possibly an empty
    // one. Other bytes would spoil a later resume.
    EXPECT_TRUE(object.starts_with(storedPackage()));

    startOver();
    // Arranged anew, because startOver() has put back the servers, the prompt and the writer that
    // the first run used.
    c.arrange();
    configure = [] { TYKO_Config_setInstallNotifySuccessOnly(1); };
    EXPECT_EQ(download(), c.code);
    EXPECT_EQ(notified(), c.status);
  }
}

// At the default level a download that fails writes one error line, which names the URL that failed.
TEST_F(DownloadTest, LogsOneErrorLineWithTheUrlOfTheResponseThatEndsIt) {
  const struct {
    const char* name;
    std::function<void()> arrange;
    TYKO_Error code;
    std::string said;
  } cases[] = {
      {"descriptor 404", [] { serveAlways(kDescriptorUrl, httpReply("", "", 404)); }, 0x6340,
       std::string(kDescriptorUrl) + " failed: unexpected status (HTTP status 404)"},
      {"descriptor too long", [] { serveDescriptor(descriptor(1) + std::string(5120, ' ')); }, 0x6302, kDescriptorUrl},
      {"descriptor malformed", [] { serveDescriptor("<media><size>12a</size></media>"); }, 0x6407, kDescriptorUrl},
      {"object URL without path",
       [] { serveAlways("http://user:secret@a", {}), serveDescriptor(descriptor(1, "http://user:secret@a")); }, 0x6406,
       "No request can be made for http://a: it needs"},
      {"object 404", [] { serveAlways(kObjectUrl, httpReply("", "", 404)); }, 0x6340,
       std::string(kObjectUrl) + " failed: unexpected status (HTTP status 404)"},
      {"object 401", [] { serveAlways(kObjectUrl, httpReply("", "", 401)); }, 0x6011,
       std::string(kObjectUrl) + " failed: the server refused the device's HTTP credentials (none) (HTTP status 401)"},
      {"descriptor 401 to a login",
       [this] {
         configure = [] { TYKO_Config_setDLHttpAuthentication(TYKO_HTTP_AUTH_BASIC, "user", "secret"); };
         serveAlways(kDescriptorUrl, httpReply("", "", 401));
       },
       0x6011,
       std::string(kDescriptorUrl) +
           " failed: the server refused the device's HTTP credentials (Basic) (HTTP status 401)"},
      {"notification refused", [] { serveAlways(kNotifyUrl, httpReply("", "", 300)); }, 0x6302,
       std::string(kNotifyUrl) + " failed: the install notification was refused (HTTP status 300)"},
      {"object cut off", [] { serveAlways(kObjectUrl, {.end = TYKO_ERR_COMMS_NON_FATAL}); }, 0x6303,
       std::string(kObjectUrl) + " failed: the connection broke with 0x6303"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    startOver();
    c.arrange();
    // Comes after the arranging and right before the download, so that only lines of this download
    // are counted.
    clearLog();
    EXPECT_EQ(download(), c.code);
    const std::vector<std::string> errors = errorLines();
    ASSERT_EQ(errors.size(), 1u) << testing::PrintToString(errors);
    EXPECT_THAT(errors[0], testing::HasSubstr(c.said));
    // Searches the whole log and not just the error line. The word is the password both in the
    // configured login and in the URL that carries one.
    EXPECT_THAT(logText(), testing::Not(testing::HasSubstr("secret")));
  }
}

TEST_F(DownloadTest, SendsNoRequestThatIsUnsafeOrTooLong) {
  // A blank ends the target in a request line, so the rest of such a URL would be read as
  // something else by the server.
  EXPECT_EQ(download("http://dl.example/package.dd x"), TYKO_ERR_BAD_URL);
  EXPECT_EQ(download(kDescriptorUrl + std::string(5000, 'x')), TYKO_ERR_BAD_URL);
  // The line break would end the User-Agent field and turn the remainder into a header field of
  // its own. The fault lies in a setting, hence a code other than that for a bad URL.
  configure = [] { TYKO_Config_setOMADLUserAgentName("a\r\nX: y"); };
  EXPECT_EQ(download(), TYKO_ERR_INVALID_INPUT);
  EXPECT_THAT(sentRequests(), IsEmpty());

  startOver();
  // The reference becomes a line feed only when the descriptor is decoded, so the check has to
  // look at the decoded URL.
  serveDescriptor(descriptor(object.size(), kObjectUrl, kNotifyUrl + std::string("&#10;X:y")));
  EXPECT_EQ(download(), TYKO_ERR_BAD_URL);
  // Descriptor and object were already fetched; the download fails at the third request, which is
  // not sent.
  EXPECT_THAT(sentRequests(), SizeIs(2));
}

// A host that has every outcome notified leaves the notification's fate to the server, and hears the download's own.
TEST_F(DownloadTest, EndsByTheAnswerToItsNotification) {
  // The rows 299 and 300 mark the border between taken and refused. A connection that closes
  // without any answer counts as taken, after one post. One that breaks is tried again, four posts
  // in all, before the download ends with the connection's code.
  const struct {
    Reply reply;
    TYKO_Error code;
    size_t posts;
  } cases[] = {
      {httpReply("", "", 299), TYKO_ERR_OK, 1},
      {httpReply("", "", 300), TYKO_ERR_COMMS_FATAL, 1},
      {{}, TYKO_ERR_OK, 1},
      {{.end = TYKO_ERR_COMMS_NON_FATAL}, TYKO_ERR_COMMS_NON_FATAL, 4},
  };
  for (const bool notifiesAll : {false, true}) {
    for (const auto& c : cases) {
      startOver();
      configure = [notifiesAll] { TYKO_Config_setInstallNotifySuccessOnly(notifiesAll); };
      serveAlways(kNotifyUrl, c.reply);
      // With every outcome notified the answers no longer change the result, yet the number of
      // posts stays the same, so the retries still take place.
      EXPECT_EQ(download(), notifiesAll ? TYKO_ERR_OK : c.code);
      EXPECT_THAT(requestsTo(kNotifyUrl), SizeIs(c.posts));
    }
  }
}

// A cancel comes while a read of the object waits. Whether the peer then falls silent (the connection service breaks
// the wait) or sends more, the download ends with the cancel and stores no byte that the read brought.
TEST_F(DownloadTest, ACancelWhileAReadWaitsEndsTheDownloadWithNoByteThatCameAfterIt) {
  constexpr size_t kCancelledAt = 3000;
  // Reads of 1000 bytes end at 1000, 2000 and 3000, so one of them ends exactly at kCancelledAt.
  // With a split that missed this count, the cancel below would not be called.
  const Reply whole = httpReply(object).splitInto({1000});
  // kCancelledAt counts bytes of the reply, so the header is taken off: the position of the blank
  // line's CR LF CR LF, and those 4 bytes. What remains is the part of the object that had arrived
  // before the cancel.
  const size_t stored = kCancelledAt - whole.bytes.find("\r\n\r\n") - 4;
  for (const Reply& reply : {whole.cutAfter(kCancelledAt, TYKO_ERR_COMMS_NON_FATAL), whole}) {
    SCOPED_TRACE(reply.bytes.size() == kCancelledAt ? "silent" : "sends more");
    startOver();
    Reply cancelled = reply;
    cancelled.beforeRead = [](size_t inRead) {
      if (inRead == kCancelledAt) TYKO_cancelSession();
    };
    serveAlways(kObjectUrl, cancelled);
    EXPECT_EQ(download(), TYKO_ERR_CANCELLED);
    // `this->` reaches the fixture's function, which the local `stored` hides.
    EXPECT_TRUE(this->stored(object.substr(0, stored)));
    // In the silent case the read fails with a code that elsewhere leads to another attempt. After
    // a cancel there must be none.
    EXPECT_THAT(requestsTo(kObjectUrl), SizeIs(1));
  }
}

// Four attempts are made for a connection: three failures are made good by the fourth attempt, and
// a fourth failure ends the download.
TEST_F(DownloadTest, TriesAgainToConnectAsOftenAsConfigured) {
  failOpens(3);
  EXPECT_EQ(download(), TYKO_ERR_OK);
  failOpens(4);
  EXPECT_EQ(download(), TYKO_ERR_COMMS_NON_FATAL);
}

TEST_F(DownloadTest, TakesAConfirmationDuringTheTransferButNotBeforeTheDescriptor) {
  const Reply dd = chunkedReply(descriptor(object.size()), 50, "Content-Type: application/vnd.oma.dd+xml\r\n");
  // The confirmation comes after the first 20 bytes, before there is anything to confirm. It must
  // neither start the object's transfer nor fetch the descriptor again.
  serveAlways(kDescriptorUrl, interrupted(dd.splitInto({20}), TYKO_notifyDLSessionProceed));
  serve(kObjectUrl, [&](const Request& inRequest) {
    const Reply reply = objectReply(inRequest, object);
    // Only the answer to a request without a range is interrupted. The confirmation makes the
    // engine ask for the object once more; if that answer were interrupted too, the same would
    // happen again.
    return inRequest.field("Range") ? reply : interrupted(reply, TYKO_notifyDLSessionProceed);
  });
  EXPECT_EQ(download(), TYKO_ERR_OK);
  EXPECT_TRUE(stored(object));
  EXPECT_THAT(requestsTo(kDescriptorUrl), SizeIs(1));
  EXPECT_THAT(requestsTo(kObjectUrl), SizeIs(2));
}

TEST_F(DownloadTest, IgnoresASecondRequestAndEndsWithTheEngine) {
  // Keeps the first download waiting, so that it is still live when the second request and the
  // stop arrive.
  prompt = decline;
  ASSERT_EQ(download(), kNotEnded);
  TYKO_triggerDLSession(kUrlNode, nullptr, nullptr, nullptr);
  run();
  TYKO_stop();
  // result() also compares the list of reports, so a start reported for the second request would
  // fail here, as would a second end.
  EXPECT_EQ(result(), TYKO_ERR_SESSION_STOPPED);
  EXPECT_THAT(sentRequests(), SizeIs(1));
}

// The store holds the beginning of another package, whose record must not survive what is written over it.
TEST_F(DownloadTest, CompletesOnlyWithTheWholeObjectWhicheverCallFails) {
  const std::string other = packageBytes(3000, 2);
  for (FaultPlan* plan : {&allocationFaults(), &storageFaults(), &connectionFaults()}) {
    // Fails the first call of a kind, then the second and so on, with a fresh start each time. The
    // loop ends with the first run in which the plan did not fire, that is, when the download
    // makes fewer than `nth` such calls. That last run has no fault and must succeed.
    for (uint64_t nth = 1, fired = true; fired; ++nth) {
      SCOPED_TRACE(nth);
      startOver();
      // Leaves 2000 of the other package's 3000 bytes together with a record for its URL, which is
      // a valid state to resume from until something is written over it.
      storePart(other.substr(0, 2000), " \"v1\"", "http://other/");
      serve("http://other/", [&](const Request& inRequest) { return objectReply(inRequest, other); });
      // The first answer stops before the end of the object, so the download must ask again for
      // the rest. The calls made while resuming are thus among those that fail.
      serve(kObjectUrl, [&](const Request& inRequest) { return objectReply(inRequest, object).cutAfter(7000); });
      // The engine that storePart() created goes before the plan is armed, so that the count
      // begins with the calls of the download. runDownload() is called directly, since download()
      // expects the engine's creation to succeed.
      engine.destroy();
      plan->failNth(nth);
      runDownload(engine);
      fired = plan->fired();
      // Disarmed before the checks and the second download, which must run without faults.
      plan->disarm();

      const std::vector<SessionReport> reports = sessionReports();
      ASSERT_TRUE(reports.empty() || reports.back().state != TYKO_SESSION_STATE_STARTED) << "the download hangs";
      // A run may also complete in spite of a fault, by trying again. Success then has to mean the
      // same as without one: the whole object in the store.
      if (!fired || (!reports.empty() && reports.back() == completed(kDownload))) {
        ASSERT_EQ(result(), TYKO_ERR_OK);
        ASSERT_TRUE(stored(object));
      } else if (plan == &allocationFaults() && !reports.empty()) {
        // When reopening fails, the download ends with the code of the cut.
        ASSERT_THAT(result(), testing::AnyOf(TYKO_ERR_NO_MEMORY, TYKO_ERR_COMMS_NON_FATAL));
      }
      // Starts from whatever the broken run left. If the old record were still there after bytes
      // of `object` had been written, this download would resume at 2000 and join the beginning of
      // one package to the end of the other. The comparison below would show it.
      ASSERT_EQ(download("http://other/"), TYKO_ERR_OK);
      ASSERT_TRUE(stored(other));
    }
  }
}

}  // namespace
}  // namespace tyko::test
