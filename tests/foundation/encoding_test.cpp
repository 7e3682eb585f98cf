/*
 * Checks the MD5, SHA-1 and HMAC digests and the Base64, hex and UTF-8 helpers against tables of
 * inputs and expected results. Binary results are compared as lower-case hex, so a failure can be
 * read. The digest tests go through expectDigests, which repeats each input in pieces of several
 * sizes. Tests of failing input preset the outputs or look at the reader's position, to show what
 * a refused call leaves behind.
 */
#include <gtest/gtest.h>

#include "hmac_sha.h"
#include "hux_base64.h"
#include "md5.h"
#include "test_bytes.h"
#include "tyko_utl_hex.h"
#include "tyko_utl_utf8.h"

namespace tyko::test {
namespace {

using namespace std::string_literals;

// The input is a std::string because it may contain zero bytes, which a plain literal would end
// at.
struct Published {
  std::string input;
  const char* expected;
};

std::string repeat(const std::string& inText, int inTimes) {
  std::string all;
  while (inTimes-- > 0) all += inText;
  return all;
}

// Serves both digests, as their init, update and final functions have the same shape. The digest
// size has to be named by the caller, while the context type follows from the functions.
template <size_t kSize, typename Context>
void expectDigests(std::initializer_list<Published> inVectors, void (*inInit)(Context*),
                   void (*inUpdate)(Context*, const void*, size_t), void (*inFinal)(uint8_t*, Context*)) {
  for (const Published& vector : inVectors) {
    // The sizes lie around the block of 64 bytes, so that blocks are filled exactly, one byte
    // short and one byte over. The last takes even the input of a million bytes in one piece.
    for (const size_t pieceSize : {1, 7, 63, 64, 65, 1 << 20}) {
      Context context;
      inInit(&context);
      // An empty input never reaches the update, so its digest comes from the init and the final
      // step alone.
      for (ByteReader input(vector.input); !input.atEnd();) {
        const std::string_view piece = input.takeUpTo(pieceSize);
        inUpdate(&context, piece.data(), piece.size());
      }
      uint8_t digest[kSize];
      inFinal(digest, &context);
      EXPECT_EQ(toHex(asText(digest)), vector.expected) << vector.input.size() << " bytes in pieces of " << pieceSize;
    }
  }
}

// The runs of "a" lie on both sides of the length at which the padding needs a second block; their digests are
// coreutils'.
TEST(DigestTest, Md5GivesTheVectorsOfRfc1321) {
  // 55 bytes, one byte of padding mark and eight of length fill one block of 64 exactly; with 56
  // the length moves to a second block.
  expectDigests<kMd5Size>(
      {{"", "d41d8cd98f00b204e9800998ecf8427e"},
       {"a", "0cc175b9c0f1b6a831c399e269772661"},
       {"abc", "900150983cd24fb0d6963f7d28e17f72"},
       {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
       {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
       {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
       {repeat("1234567890", 8), "57edf4a22be3c955ac49da2e2107b67a"},
       {repeat("a", 55), "ef1772b6dff9a122358552954ad0df65"},
       {repeat("a", 56), "3b0c8ac703f828b04c6c197006d17218"},
       {repeat("a", 64), "014842d480b571495a4a0363793f7367"}},
      MD5InitFunc, MD5UpdateFunc, MD5FinalFunc);
}

TEST(DigestTest, Sha1GivesTheVectorsOfRfc3174) {
  // The second input has 56 bytes, so its padding spills into a second block. The 640 bytes of the
  // repeated digits are ten full blocks, after which the padding takes a block of its own.
  expectDigests<kSha1Size>(
      {{"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
       {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
       {std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
       {repeat("01234567", 80), "dea356a2cddd90c7a7ecedc5ebb563934f460452"},
       {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
       {repeat("a", 55), "c1c8bbdc22796e28c0e15163d20899b65621d65a"}},
      SHAInit, SHAUpdate, SHAFinal);
}

TEST(DigestTest, HmacGivesTheVectorsOfRfc2202) {
  // A key of up to 64 bytes is used as it is, filled up with zeros, and a longer one is hashed
  // first. Keys of 64 and 65 bytes therefore take different paths, and the empty key is all
  // filling.
  const struct {
    std::string key, data, mac;
  } cases[] = {
      {repeat("\x0b", 20), "Hi There", "b617318655057264e28bc0b6fb378c8ef146be00"},
      {"Jefe", "what do ya want for nothing?", "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79"},
      {repeat("\xaa", 20), repeat("\xdd", 50), "125d7342b9ac11cd91a39af48aa17b4f63f175d3"},
      {repeat("\xaa", 80), "Test Using Larger Than Block-Size Key - Hash Key First",
       "aa4ae5e15272d00e95705637ce8a3b55ed402112"},
      {repeat("\xaa", 80), "Test Using Larger Than Block-Size Key and Larger Than One Block-Size Data",
       "e8e99d0f45237d786d6bbaa7965c7808bbff1a91"},
      // Keys around the block size, by Python's hmac.
      {"", "x", "6244e66451a1c8695db9731ce2c4fd5de25ccf87"},
      {repeat("k", 64), "x", "2c31eadf68d9ba971ad29339d28ce725b03c11f6"},
      {repeat("k", 65), "x", "7209aca75ec680871725fd309aa689746677dbd4"},
  };
  for (const auto& c : cases) {
    uint8_t mac[kSha1Size];
    HMAC_SHA(c.key.data(), c.key.size(), c.data.data(), c.data.size(), mac);
    EXPECT_EQ(toHex(asText(mac)), c.mac);
  }
}

TEST(Base64Test, GivesTheVectorsOfRfc4648BothWays) {
  // The lengths leave a remainder of 0, 1 or 2 bytes after the groups of three, which gives no,
  // two or one padding character. The last input starts with a zero byte, so it shows that the
  // length is used and not a terminator.
  const Published vectors[] = {{"", ""},
                               {"f", "Zg=="},
                               {"fo", "Zm8="},
                               {"foo", "Zm9v"},
                               {"foob", "Zm9vYg=="},
                               {"fooba", "Zm9vYmE="},
                               {"foobar", "Zm9vYmFy"},
                               {"\x00\xfb\xff"s, "APv/"}};
  for (const Published& vector : vectors) {
    char* text = nullptr;
    uint32_t length = 0;
    ASSERT_EQ(HUX_b64Encode(vector.input.data(), vector.input.size(), &text, &length), TYKO_ERR_OK);
    // Frees the encoder's text when the round ends, also if an expectation fails.
    const OwnedText owner(text);
    EXPECT_STREQ(text, vector.expected);
    ByteBuffer decoded;
    EXPECT_EQ(decodeBase64({text, length}, decoded), TYKO_ERR_OK);
    EXPECT_EQ(decoded.view(), vector.input);
  }
}

TEST(Base64Test, DecodesOnlyWholeGroupsThatFit) {
  // White space is skipped before and inside a group, but not after the last one. A padded group
  // may be followed by another: "Zg==" and "Zm8=" give "f" and "fo". The URL alphabet's - and _
  // are refused, as are bytes beyond ASCII.
  const struct {
    std::string_view text;
    TYKO_Error result;
    std::string_view bytes;
  } cases[] = {
      {" Z\tm\r\n9 v", TYKO_ERR_OK, "foo"},    {"Zg==Zm8=", TYKO_ERR_OK, "ffo"},
      {"Zm9v\n", TYKO_ERR_INVALID_INPUT, ""},  {"Zm9", TYKO_ERR_INVALID_INPUT, ""},
      {"Zm9 ", TYKO_ERR_INVALID_INPUT, ""},    {"Zm=v", TYKO_ERR_INVALID_INPUT, ""},
      {"Z===", TYKO_ERR_INVALID_INPUT, ""},    {"Zm-_", TYKO_ERR_INVALID_INPUT, ""},
      {"Zm9\xf6", TYKO_ERR_INVALID_INPUT, ""}, {"Zm9vYg==", TYKO_ERR_BUFFER_OVERFLOW, ""},
  };
  for (const auto& c : cases) {
    // Room for three bytes, so the four of "Zm9vYg==" overflow it.
    uint8_t buffer[3];
    // Preset to a wrong value, so that a failed decoding must set it to 0 for the comparison with
    // the empty text to hold.
    uint32_t length = 99;
    EXPECT_EQ(HUX_b64Decode(c.text.data(), c.text.size(), buffer, &length, sizeof buffer), c.result) << c.text;
    EXPECT_EQ(asText({buffer, length}), c.bytes) << c.text;
  }
}

TEST(HexTest, ReadsEitherCaseAndWritesUpperCase) {
  uint8_t bytes[2];
  ASSERT_EQ(TYKO_UTL_hexDecode("0aFf", bytes, 4), TYKO_ERR_OK);
  // Zeroed and one longer than the four digits, so the text is terminated whether or not the
  // encoder does it.
  char text[5] = {};
  TYKO_UTL_hexEncode(bytes, text, 2);
  EXPECT_STREQ(text, "0AFF");
  // The length counts digits, not bytes; an odd number of them is refused.
  EXPECT_EQ(TYKO_UTL_hexDecode("0aF", bytes, 3), TYKO_ERR_INVALID_INPUT);
  EXPECT_EQ(TYKO_UTL_hexDecode("0g", bytes, 2), TYKO_ERR_INVALID_INPUT);
}

TEST(Utf8Test, SplitsAtEachDelimiter) {
  // The delimiter counts as a whole string, and one at the end adds no empty item. A text without
  // any delimiter gives no items at all, not one. An empty piece at the start or in the middle
  // makes the split fail.
  const struct {
    const char *text, *delimiter;
    TYKO_Error result;
    std::vector<std::string> items;
  } cases[] = {
      {"./a/b", "/", TYKO_ERR_OK, {".", "a", "b"}},
      {"a/b/", "/", TYKO_ERR_OK, {"a", "b"}},
      {"./A/<x>/B", "/<x>", TYKO_ERR_OK, {"./A", "/B"}},
      {"plain", "/", TYKO_ERR_OK, {}},
      {"plain", "", TYKO_ERR_OK, {}},
      {"/a", "/", TYKO_ERR_NO_MEMORY, {}},
      {"a//b", "/", TYKO_ERR_NO_MEMORY, {}},
  };
  for (const auto& c : cases) {
    char** items = nullptr;
    // Preset, so that a failure must reset it. Otherwise the lines below would read 99 items that
    // do not exist.
    uint32_t count = 99;
    EXPECT_EQ(TYKO_UTL_utf8split(c.text, c.delimiter, &items, &count), c.result) << c.text;
    EXPECT_EQ(std::vector<std::string>(items, items + count), c.items) << c.text;
    // The items and the array that holds them are separate allocations.
    for (uint32_t i = 0; i < count; ++i) TYKO_PL_free(items[i]);
    TYKO_PL_free(items);
  }
}

TEST(Utf8Test, WalksAndSearchesWithinTheText) {
  char piece[8];
  // Carries the place from one call to the next, so the calls must share it and keep their order.
  uint32_t position = 0;
  EXPECT_TRUE(TYKO_UTL_utf8getNextSubstr("ab/c", '/', &position, piece));
  EXPECT_STREQ(piece, "ab");
  for (int pastTheEnd = 0; pastTheEnd < 2; ++pastTheEnd) {
    // False means that no delimiter followed, not that there is no piece: the last piece is still
    // delivered, and again if the call is repeated.
    EXPECT_FALSE(TYKO_UTL_utf8getNextSubstr("ab/c", '/', &position, piece));
    EXPECT_STREQ(piece, "c");
  }
  EXPECT_STREQ(TYKO_UTL_utf8casestr("a Content-Type", "content-t"), "Content-Type");
  // Unlike strstr, which finds an empty string at the start of any text.
  EXPECT_EQ(TYKO_UTL_utf8casestr("abc", ""), nullptr);
}

TEST(Utf8Test, EncodesEachLengthOfCharacter) {
  // The last code point of each encoded length and the first of the next. One past U+10FFFF gives
  // no bytes.
  const std::pair<uint32_t, const char*> cases[] = {{0x7F, "7f"},           {0x80, "c280"},     {0x7FF, "dfbf"},
                                                    {0x800, "e0a080"},      {0xFFFF, "efbfbf"}, {0x10000, "f0908080"},
                                                    {0x10FFFF, "f48fbfbf"}, {0x110000, ""}};
  for (const auto& [codePoint, bytes] : cases) EXPECT_EQ(toHex(Utf8Char(codePoint).view()), bytes);
}

// The shortest forms of RFC 3629 are read; longer forms, stray or missing continuation bytes and code points beyond
// U+10FFFF are not.
TEST(Utf8Test, ReadsOnlyTheShortestFormOfACharacter) {
  // c0bc, e080bc and f08080bc are longer forms of 0x3C, the "<", and would slip markup past a
  // search for that byte. A surrogate such as U+D800 is read here and refused only by isXmlText.
  const std::pair<const char*, std::optional<uint32_t>> cases[] = {
      {"41", 0x41},
      {"c280", 0x80},
      {"dfbf", 0x7FF},
      {"e0a080", 0x800},
      {"eda080", 0xD800},
      {"f0908080", 0x10000},
      {"f48fbfbf", 0x10FFFF},
      {"c0bc", std::nullopt},
      {"c1bf", std::nullopt},
      {"e080bc", std::nullopt},
      {"f08080bc", std::nullopt},
      {"f4908080", std::nullopt},
      {"80", std::nullopt},
      {"c2", std::nullopt},
      {"e282", std::nullopt},
      {"c241", std::nullopt},
      {"f8888080", std::nullopt},
  };
  for (const auto& [hex, expected] : cases) {
    const std::string bytes = fromHex(hex);
    ByteReader reader(bytes);
    EXPECT_EQ(takeUtf8Char(reader), expected) << hex;
    // A refused character leaves the reader where it was; a good one moves it by the length of its
    // encoding.
    EXPECT_EQ(reader.remaining(), expected ? bytes.size() - Utf8Char(*expected).view().size() : bytes.size()) << hex;
  }
}

TEST(Utf8Test, FindsACharacterThatXmlForbidsWhereverItStands) {
  const std::string printable(20, 'a');
  // The allowed control characters, then U+007F, U+00E9, U+FFFD and U+10FFFF, the last two at the
  // edge of what XML takes.
  EXPECT_TRUE(isXmlText(printable + "\t\n\r\x7F\xC3\xA9\xEF\xBF\xBD\xF4\x8F\xBF\xBF" + printable));
  for (const std::string& forbidden :
       {"\0"s, "\x01"s, "\x1F"s, "\xED\xBF\xBF"s, "\xEF\xBF\xBE"s, "\xEF\xBF\xBF"s, "\xC0\xBC"s, "\xFF"s}) {
    // The places are the start, both sides of byte 8, the end of the second eight and the end of
    // the text, where a check that took several bytes at a time could miss one.
    for (const size_t at : {0, 7, 8, 15, 20}) {
      // A fresh copy for each place, since insert changes the string.
      std::string text = printable;
      EXPECT_FALSE(isXmlText(text.insert(at, forbidden))) << toHex(forbidden) << " at " << at;
    }
  }
}

}  // namespace
}  // namespace tyko::test
