/*
 * Checks when a broken download may continue from its stored bytes and when it must begin again,
 * using scripted replies in place of a server. A test first leaves a partial download, by cutting
 * a reply, failing a write or planting a part with its record, and then downloads again. It judges
 * the outcome by the Range fields that were sent and by the bytes that ended up in the storage.
 * Tests that loop over cases call startOver first, since requests, record and storage otherwise
 * carry over from one download to the next.
 */
#include "download_fixture.h"

namespace tyko::test {
namespace {

using testing::EndsWith;
using testing::SizeIs;

class ResumeTest : public DownloadTest {
 protected:
  // Gives one entry for each request to the object's URL, in order, with an empty string where no
  // Range was sent. The length of the list therefore counts the requests as well.
  static std::vector<std::string> ranges() {
    std::vector<std::string> all;
    for (const Request& request : requestsTo(kObjectUrl)) all.push_back(request.field("Range").value_or(""));
    return all;
  }

  // Cuts each reply after that many bytes of its body.
  static Reply cutBody(const Reply& inReply, size_t inCount) {
    // The 4 steps over the blank line that ends the header. The reply must have one: without it,
    // npos + 4 would wrap round to 3 and the cut would fall near the start.
    return inReply.cutAfter(inReply.bytes.find("\r\n\r\n") + 4 + inCount);
  }

  using Ranges = std::vector<std::string>;
  const std::string part = object.substr(0, 1000);
};

TEST_F(ResumeTest, GoesOnAfterEveryCutAsLongAsItGetsFurther) {
  // The object has 12000 bytes, so 2000 a connection takes six connections. The five reconnections
  // are more than the 3 that MaxNetRetries allows, so a connection that got further must not use
  // up the retries.
  serve(kObjectUrl, [&](const Request& inRequest) { return cutBody(objectReply(inRequest, object), 2000); });
  EXPECT_EQ(download(), TYKO_ERR_OK);
  EXPECT_TRUE(stored(object));
  EXPECT_EQ(ranges(), (Ranges{"", "bytes=2000-", "bytes=4000-", "bytes=6000-", "bytes=8000-", "bytes=10000-"}));
  // Pins the exact end of the request, including the order of the fields and both spaces after
  // If-Match.
  EXPECT_THAT(requestsTo(kObjectUrl)[1].text,
              EndsWith("Accept: */*\r\nRange: bytes=2000-\r\nIf-Match:  \"v1\"\r\n\r\n"));
}

// Each connection brings 2000 bytes more and breaks, and the clock moves on as though they had come at the rate. A
// connection service ends a connection below the least rate of 1024 bytes a second at the end of its window.
TEST_F(ResumeTest, EndsOnlyWhenConnectionsInARowFallBelowTheLeastRate) {
  const struct {
    const char* name;
    uint32_t bytesPerSecond;
    TYKO_Error end;
    Ranges ranges;
  } cases[] = {
      // The first connection and MaxNetRetries, 3, more: each got further, but too slowly.
      {"100 B/s", 100, TYKO_ERR_COMMS_NON_FATAL, {"", "bytes=2000-", "bytes=4000-", "bytes=6000-"}},
      {"2 KB/s", 2000, TYKO_ERR_OK, {"", "bytes=2000-", "bytes=4000-", "bytes=6000-", "bytes=8000-", "bytes=10000-"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    startOver();
    uint32_t now = 1000;
    setClock(now);
    serve(kObjectUrl, [&](const Request& inRequest) {
      Reply reply = cutBody(objectReply(inRequest, object), 2000).splitInto({100});
      // start is a copy of the clock as this connection begins, while now is shared by all of
      // them. At 100 bytes a second, 2000 bytes move the clock on by 20 seconds; at 2000 a second,
      // by one. The pieces of 100 bytes let it advance in small steps.
      reply.beforeRead = [&now, &c, start = now](size_t inRead) {
        now = start + static_cast<uint32_t>(inRead) / c.bytesPerSecond;
        setClock(now);
      };
      return reply;
    });
    EXPECT_EQ(download(), c.end);
    EXPECT_EQ(ranges(), c.ranges);
  }
}

TEST_F(ResumeTest, KeepsTheRecordOfACutDownloadForTheNext) {
  // Only one reply is on offer, so the three retries bring nothing new. With the first request
  // that makes four, and the record must still stand at 7000 bytes afterwards.
  serveInOrder(kObjectUrl, {cutBody(httpReply(object, "ETag: \"v1\"\r\n"), 7000)});
  EXPECT_EQ(download(), TYKO_ERR_COMMS_NON_FATAL);
  EXPECT_THAT(ranges(), SizeIs(4));
  servePackage(object);
  EXPECT_EQ(download(), TYKO_ERR_OK);
  EXPECT_EQ(ranges().back(), "bytes=7000-");
  EXPECT_TRUE(stored(object));
}

TEST_F(ResumeTest, UsesARecordOnlyWhenItFitsTheObject) {
  // Without a validator a record is normally of no use; ignoresMissingTag lifts that, but then the
  // record must name the URL, as the last case shows. Capitals in the scheme and host make no
  // difference. A record of all 12000 bytes leaves no rest to ask for. A validator goes back out
  // as a header line, so a line break in it would start another field.
  const struct {
    const char* name;
    std::string bytes;
    const char* validator;
    const char* url;
    bool ignoresMissingTag;
    bool resumes;
  } cases[] = {
      {"URL in capitals", part, "\"v1\"", "HTTP://CDN.example:81/package.bin", false, true},
      {"no URL", part, "\"v1\"", nullptr, false, true},
      {"another URL", part, "\"v1\"", "http://cdn.example:81/other.bin", false, false},
      {"all bytes stored", object, "\"v1\"", kObjectUrl, false, false},
      {"no validator", part, nullptr, kObjectUrl, false, false},
      {"validator with a line break", part, "\"v1\"\r\nX: y", kObjectUrl, false, false},
      {"no validator, as allowed", part, nullptr, kObjectUrl, true, true},
      {"no URL to go by", part, "\"v1\"", nullptr, true, false},
  };
  for (const auto& c : cases) {
    startOver();
    storePart(c.bytes, c.validator, c.url);
    if (c.ignoresMissingTag) configure = [] { TYKO_Config_setIgnoreMissingETag(); };
    EXPECT_EQ(download(), TYKO_ERR_OK) << c.name;
    // The list has a single element, so this also checks that one request was enough.
    EXPECT_EQ(ranges(), Ranges{c.resumes ? "bytes=1000-" : ""}) << c.name;
    EXPECT_TRUE(stored(object)) << c.name;
  }
}

TEST_F(ResumeTest, StartsAgainWhenTheServerGivesNoRestOfTheStoredBytes) {
  const std::pair<const char*, Reply> answers[] = {
      {"the whole object", httpReply(object)},
      {"412", httpReply("", "", 412)},
      {"416", httpReply("", "", 416)},
      {"another ETag",
       httpReply(object.substr(1000), "ETag: \"v2\"\r\nContent-Range: bytes 1000-11999/12000\r\n", 206)},
  };
  for (const auto& [name, answer] : answers) {
    startOver();
    // These bytes are not the beginning of the object, so if any of them survived the new start,
    // the comparison with the object would fail.
    storePart(packageBytes(1000, 2));
    serveInOrder(kObjectUrl, {answer, httpReply(object)});
    EXPECT_EQ(download(), TYKO_ERR_OK) << name;
    EXPECT_TRUE(stored(object)) << name;
  }
}

TEST_F(ResumeTest, DoesNotGoOnFromWhatADoubtfulReplyLeft) {
  // The first reply below announces a chunk of hexadecimal 400, which is 1024 bytes, but part has
  // only 1000. The missing 24 are taken from the 7 bytes of the next chunk's framing and 17 bytes
  // of the object, so the damage shows only where the chunk should end.
  const std::string other = packageBytes(object.size(), 2), tagged = "HTTP/1.1 200 OK\r\nETag: \"v1\"\r\n";
  const std::string chunked = tagged + "Transfer-Encoding: chunked\r\n\r\n";
  const std::pair<const char*, Reply> replies[] = {
      {"a chunk that swallows framing", {chunked + "400\r\n" + part + "\r\n400\r\n" + object.substr(1000, 1024)}},
      {"an error page", {chunked + "4\r\noops\r\n0\r\n\r\n"}},
      {"too long a body", {tagged + "\r\n" + other + "x"}},
      {"another object without ETag", cutBody(httpReply(other), 3000)},
      {"another object with a blank ETag", cutBody(httpReply(other, "ETag: \r\n"), 3000)},
      {"the wrong range", httpReply("x", "Content-Range: bytes 0-0/12000\r\n", 206)},
  };
  for (const auto& [name, reply] : replies) {
    startOver();
    storePart(part);
    serveInOrder(kObjectUrl, {reply.splitInto({100})});
    EXPECT_NE(download(), TYKO_ERR_OK) << name;
    // The failed download may have made several requests. Their count is the index of the first
    // request of the next download, which must ask for the object from its beginning.
    const size_t before = ranges().size();
    servePackage(object);
    EXPECT_EQ(download(), TYKO_ERR_OK) << name;
    EXPECT_EQ(ranges().at(before), "") << name;
    EXPECT_TRUE(stored(object)) << name;
  }
}

TEST_F(ResumeTest, TakesNoRangeForTheRestOfAnObjectOfUnknownSize) {
  storePart(part);
  // Neither reply tells the size: this one is chunked and the next gives its total as an asterisk.
  // Byte 1000 alone, in a complete 206 reply, could then pass for the whole rest.
  const Reply whole = chunkedReply(object, 500);
  serveInOrder(kObjectUrl, {whole, chunkedReply("x", 1, "Content-Range: bytes 1000-1000/*\r\n", 206)});
  EXPECT_EQ(download(kObjectUrl), TYKO_ERR_DL_BAD_DESCRIPTOR);
}

// The largest object that a 32-bit count can hold, on a store without a limit, resumed 100 bytes before its end: a
// count of bytes that went past 4 GiB would come round to a small one and take what follows as a new beginning.
TEST_F(ResumeTest, CountsNoByteBeyondTheLargestObject) {
  constexpr uint32_t kStored = UINT32_MAX - 100;
  const std::string fields = "ETag: \"v1\"\r\nContent-Range: bytes 4294967195-4294967294/4294967295\r\n";
  const std::string rest(100, 'r');
  // Static, because the writer below captures nothing and could not name an ordinary local. It
  // outlives each case, so each has to clear it.
  static std::vector<std::pair<uint32_t, uint32_t>> writes;  // offset and length
  const struct {
    const char* name;
    Reply reply;
    TYKO_Error result;
  } cases[] = {
      {"the rest", httpReply(rest, fields, 206), TYKO_ERR_OK},
      {"a byte more", {httpReply(rest, fields, 206).bytes + "x"}, TYKO_ERR_COMMS_FATAL},
      {"a chunk beyond the end", chunkedReply(rest + "x", 101, fields, 206), TYKO_ERR_COMMS_FATAL},
  };
  for (const auto& c : cases) {
    startOver();
    writes.clear();
    writer = [](const TYKO_DD*, uint32_t inOffset, const uint8_t*, uint32_t inLength, TYKO_SessionContext*) {
      writes.emplace_back(inOffset, inLength);
      return TYKO_ERR_OK;
    };
    serveDescriptor(descriptor(UINT32_MAX));
    serveAlways(kObjectUrl, c.reply);
    // The record is handed straight to the engine, which has to exist by then, so that no 4 GiB
    // need to be stored first. The writer likewise only notes offsets and lengths.
    engine.create();
    ASSERT_EQ(TYKO_Downloader_setResumeInfo(kStored, "\"v1\"", kObjectUrl), TYKO_ERR_OK);
    EXPECT_EQ(download(), c.result) << c.name;
    EXPECT_EQ(ranges().at(0), "bytes=4294967195-") << c.name;
    const bool isWhole = c.result == TYKO_ERR_OK;
    // The 101st byte would bring the count to 4294967296, which is 0 in 32 bits. In both cases
    // that have it, not even the 100 good bytes before it may be written.
    EXPECT_EQ(writes, (isWhole ? decltype(writes){{kStored, 100}} : decltype(writes){})) << c.name;
    EXPECT_EQ(notified(), isWhole ? "900 Success" : "") << c.name;
  }
}

TEST_F(ResumeTest, ReplacesAnotherObjectsRecordBeforeItsFirstByteIsStored) {
  storePart(part);
  serveAlways("http://other/", httpReply(packageBytes(2000, 2)));
  // Puts the other object's first piece in place of the stored part and then fails, as if the
  // process had died there. Had the old record still stood, the next download would have asked for
  // the bytes from 1000 on and joined them to the wrong beginning.
  writer = [](const TYKO_DD*, uint32_t, const uint8_t* inData, uint32_t inLength, TYKO_SessionContext*) {
    setStoredPackage({inData, inData + inLength});
    return TYKO_ERR_UNSPECIFIED;
  };
  ASSERT_EQ(download("http://other/"), TYKO_ERR_UNSPECIFIED);
  writer = nullptr;
  EXPECT_EQ(download(), TYKO_ERR_OK);
  EXPECT_TRUE(stored(object));
}

TEST_F(ResumeTest, StartsAgainInTheIfRangeModeWhenItHadNoValidatorToSend) {
  configure = [] { TYKO_Config_setIfRangeInsteadOfIfMatch(1); };
  // The line feed inside this ETag makes it unfit to be sent back. Without a validator there is no
  // If-Range, so the 1000 bytes are given up and the second request has no Range.
  serveInOrder(kObjectUrl, {cutBody(httpReply(object, "ETag: a\nX: y\r\n"), 1000), httpReply(object)});
  EXPECT_EQ(download(), TYKO_ERR_OK);
  EXPECT_EQ(ranges(), (Ranges{"", ""}));
  EXPECT_TRUE(stored(object));
}

TEST_F(ResumeTest, ProbesWithHeadInTheAlternativeMode) {
  configure = [] { EXPECT_EQ(TYKO_RUK_create(), TYKO_ERR_OK); };
  // Agrees only to the full size of 12000, even when the server honours the range and describes
  // just the remaining 11000 bytes.
  prompt = [](const TYKO_DD* inDescriptor, TYKO_SessionContext*) { return inDescriptor->size == 12000; };
  const Handler honoursRange = [&](const Request& inRequest) { return objectReply(inRequest, object); };
  const Handler ignoresRange = [&](const Request&) { return httpReply(object); };
  for (const Handler& server : {honoursRange, ignoresRange}) {
    storePart(part, " Sat, 01 Jan 2000 00:00:00 GMT");
    serve(kObjectUrl, server);
    EXPECT_EQ(download(kObjectUrl), TYKO_ERR_OK);
    EXPECT_TRUE(stored(object));
  }
  EXPECT_EQ(sentRequests()[0].method() + sentRequests()[1].method(), "HEADGET");
  EXPECT_EQ(sentRequests()[0].field("If-Unmodified-Since"), "Sat, 01 Jan 2000 00:00:00 GMT");
  // Two downloads with a HEAD and a GET each make four requests, and the HEAD carries the Range
  // too.
  EXPECT_EQ(ranges(), Ranges(4, "bytes=1000-"));

  serveAlways(kObjectUrl, httpReply("", "", 412));
  EXPECT_EQ(download(kObjectUrl), TYKO_ERR_COMMS_HTTP_ERROR);
  // A server that answers 412 to everything gets two more requests, 4 + 2 = 6, and then the
  // download gives up instead of starting again without end.
  EXPECT_THAT(ranges(), SizeIs(6));

  storePart(part, " Sat, 01 Jan 2000 00:00:00 GMT");
  // The 1000 stored bytes and this length add up to 4294968295, which in 32 bits would come round
  // to 999. The sum must be refused as too large.
  serveAlways(kObjectUrl, {"HTTP/1.1 206 Partial\r\nContent-Length: 4294967295\r\n\r\n"});
  EXPECT_EQ(download(kObjectUrl), TYKO_ERR_PACKAGE_TOO_LARGE);
}

// The server finds every date good, as it does when an object is replaced by one with an older time.
TEST_F(ResumeTest, ComparesVersionsInTheAlternativeMode) {
  const std::string date = "Sat, 01 Jan 2000 00:00:00 GMT", other = packageBytes(object.size(), 2);
  // Answers any Range with the bytes from 1000 on, which fits because the first download of each
  // case is cut after 1000 bytes of body.
  const auto reply = [&](const Request& inRequest, const std::string& inObject, const std::string& inVersion) {
    const std::string fields = "Date: " + date + "\r\n" + inVersion + "\r\n";
    if (!inRequest.field("Range")) return httpReply(inObject, fields);
    return httpReply(inObject.substr(1000), fields + "Content-Range: bytes 1000-11999/12000\r\n", 206);
  };
  // Only the first case keeps its version. The tags with a semicolon differ after it, so a
  // comparison that stopped there would take them for equal. The third case begins in the standard
  // mode and goes on in the alternative one. The last has no ETag, and its Last-Modified moves
  // back by a day.
  const struct {
    std::string before, after;
    bool beganInTheMode = true;
  } cases[] = {
      {"ETag: \"a;1\"", "ETag: \"a;1\""},
      {"ETag: \"a;1\"", "ETag: \"a;2\""},
      {"ETag: \"1\"", "ETag: \"2\"", false},
      {"Last-Modified: Fri, 31 Dec 1999 00:00:00 GMT", "Last-Modified: Thu, 30 Dec 1999 00:00:00 GMT"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.after);
    startOver();
    if (c.beganInTheMode) configure = TYKO_RUK_create;
    serve(kObjectUrl, [&](const Request& inRequest) {
      const Reply cut = cutBody(reply(inRequest, object, c.before), 1000);
      // The second cut removes nothing; it makes the connection end in a fatal error, so the
      // download stops there and is not retried.
      return cut.cutAfter(cut.bytes.size(), TYKO_ERR_COMMS_FATAL);
    });
    ASSERT_EQ(download(kObjectUrl), TYKO_ERR_COMMS_FATAL);

    const bool isSame = c.before == c.after;
    const std::string& current = isSame ? object : other;
    configure = TYKO_RUK_create;
    serve(kObjectUrl, [&](const Request& inRequest) { return reply(inRequest, current, c.after); });
    EXPECT_EQ(download(kObjectUrl), TYKO_ERR_OK);
    EXPECT_TRUE(stored(current));
    // A resumed download ends with a conditional request, while one that began again must send its
    // last request without the condition.
    EXPECT_EQ(sentRequests().back().field("If-Unmodified-Since").value_or(""), isSame ? date : "");
  }
}

// The server ignores our conditions. It swaps the object after a first download has died and again after a second, in
// which one call fails.
TEST_F(ResumeTest, NeverMixesTwoVersionsWhicheverCallFails) {
  const std::string versions[] = {object, packageBytes(object.size(), 2)};
  const auto offer = [&](int inVersion, size_t inCutAt, TYKO_Error inEnd) {
    serve(kObjectUrl, [=, &versions](Request inRequest) {
      // Drops everything from the first condition on and closes the header again. Range survives
      // because it is sent before the conditions; a request without any is kept whole, since npos
      // makes substr take all of it.
      inRequest.text = inRequest.text.substr(0, inRequest.text.find("If-")) + "\r\n";
      Reply reply = objectReply(inRequest, versions[inVersion], std::to_string(inVersion));
      reply.bytes.insert(reply.bytes.find('\n') + 1, "Date: Sat, 01 Jan 2000 00:00:00 GMT\r\n");
      // This cut counts from the start of the reply, header included, unlike cutBody.
      return reply.cutAfter(inCutAt, inEnd);
    });
  };
  for (const int32_t isAlternative : {0, 1}) {
    for (FaultPlan* plan : {&allocationFaults(), &storageFaults()}) {
      // Fails the first call, then the second, and so on, until a pass ends without the fault
      // having fired. That pass shows that all calls have had their turn.
      for (uint64_t nth = 1, fired = true; fired; ++nth) {
        SCOPED_TRACE(testing::Message() << "mode " << isAlternative << ", call " << nth);
        startOver();
        configure = [&] { TYKO_Config_setAlternativeDL(isAlternative); };
        offer(0, 3000, TYKO_ERR_COMMS_FATAL);
        ASSERT_EQ(download(kObjectUrl), TYKO_ERR_COMMS_FATAL);

        offer(1, 7000, TYKO_ERR_COMMS_FATAL);
        // The fault is armed for this session alone. Its result is not checked, because a failing
        // call may end it in different ways; what counts is the download after it.
        plan->failNth(nth);
        TYKO_triggerDLSession(kUrlNode, nullptr, nullptr, nullptr);
        TYKO_run();
        fired = plan->fired();
        plan->disarm();

        // Version 0 returns with the tag it had at first. A record left from the first download
        // would match it, although bytes of version 1 may have been written since.
        offer(0, 7000, TYKO_ERR_OK);
        ASSERT_EQ(download(kObjectUrl), TYKO_ERR_OK);
        ASSERT_TRUE(stored(object));
      }
    }
  }
}

}  // namespace
}  // namespace tyko::test
