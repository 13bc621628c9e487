// Code pages: the language driver byte, a .CPG file and --encoding, in that order of
// strength, and the conversion to UTF-8 of texts of each.
#include "formats/code_pages.h"

#include <gtest/gtest.h>

namespace qv::formats {
namespace {

TEST(CodePages, LanguageDriverBytes) {
  struct Case {
    uint8_t driver;
    int number;
  } cases[] = {{0x01, 437},   {0x02, 850},  {0x03, 1252}, {0x57, 1252}, {0x64, 852},  {0x6B, 857},
               {0x24, 860},   {0x67, 861},  {0x1C, 863},  {0x08, 865},  {0x26, 866},  {0x50, 874},
               {0x13, 932},   {0x4D, 936},  {0x4E, 949},  {0x4F, 950},  {0xC8, 1250}, {0xC9, 1251},
               {0xCB, 1253},  {0xCA, 1254}, {0x7D, 1255}, {0x7E, 1256}, {0xCC, 1257}, {0x04, 10000},
               {0x96, 10007}, {0x97, 10029}};
  for (const Case& c : cases) {
    CodePage cp;
    EXPECT_TRUE(CodePageOfLanguageDriver(c.driver, cp)) << int(c.driver);
    EXPECT_EQ(cp.number, c.number) << int(c.driver);
  }
  // Both misses return false with 437 in cp, so the caller learns that the byte named no page and
  // still has one to decode with.
  CodePage cp;
  EXPECT_FALSE(CodePageOfLanguageDriver(0x00, cp));
  EXPECT_EQ(cp.number, 437);
  EXPECT_FALSE(CodePageOfLanguageDriver(0xEE, cp));
  EXPECT_EQ(cp.number, 437);
}

TEST(CodePages, TextsOfEachCodePageAsUtf8) {
  struct Case {
    uint8_t driver;
    std::string bytes;
    std::string utf8;
  } cases[] = {
      {0x00, "Gr\x81n", "Gr\xC3\xBCn"},                        // 437
      {0x57, "Na\xE7\xE3o", "Na\xC3\xA7\xC3\xA3o"},            // 1252
      {0xC9, "\xCC\xE8\xF0", "\xD0\x9C\xD0\xB8\xD1\x80"},      // 1251: Мир
      {0x26, "\x8C\xA8\xE0", "\xD0\x9C\xD0\xB8\xD1\x80"},      // 866: Мир
      {0x64, "\xA5", "\xC4\x85"},                              // 852: ą
      {0x04, "\x8A", "\xC3\xA4"},                              // Macintosh: ä
      {0x13, "\x93\xFA\x96\x7B", "\xE6\x97\xA5\xE6\x9C\xAC"},  // 932: 日本
  };
  // No --encoding and no .CPG text are passed, so the driver byte alone picks the page. 0x00 ends
  // at the default 437, where 0x81 is ü, U+00FC, written C3 BC. Page 932 uses two bytes for each
  // character here: 93 FA gives the first, 96 7B the second.
  for (const Case& c : cases) {
    CodePage cp;
    std::string source, error;
    ASSERT_TRUE(ChooseCodePage("", false, "", c.driver, cp, source, error)) << error;
    TextDecoder d(cp);
    ASSERT_TRUE(d.Ready()) << cp.iconv_name;
    bool lossy = false;
    EXPECT_EQ(d.ToUtf8(c.bytes, &lossy), c.utf8) << int(c.driver);
    EXPECT_FALSE(lossy);
  }
}

TEST(CodePages, CpgFileWinsOverTheHeaderAndEncodingOverBoth) {
  struct Case {
    const char* user;
    bool cpg;
    const char* cpg_text;
    uint8_t driver;
    int number;
    const char* source;
  } cases[] = {
      {"", false, "", 0x57, 1252, "from header byte 29"},
      {"", true, "UTF-8\r\n", 0x57, 65001, "from the .CPG file"},
      {"", true, "1251", 0x00, 1251, "from the .CPG file"},
      {"", true, "ANSI 1250", 0x00, 1250, "from the .CPG file"},
      {"", true, "\xEF\xBB\xBFUTF8", 0x00, 65001, "from the .CPG file"},
      {"", true, "ISO-8859-1", 0x03, 0, "from the .CPG file"},
      {"cp850", true, "UTF-8", 0x57, 850, "from --encoding"},
      {"windows-1252", false, "", 0x26, 1252, "from --encoding"},
      {"", false, "", 0x00, 437, "by default (header byte 29 is 0)"},
  };
  // cp850 beats both a .CPG text of UTF-8 and a driver byte for 1252. A line end, a byte order
  // mark or the word ANSI around the name in a .CPG text does no harm. ISO-8859-1 is accepted with
  // the number 0, and the 1252 of byte 0x03 does not step in for it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cpg_text);
    CodePage cp;
    std::string source, error;
    ASSERT_TRUE(ChooseCodePage(c.user, c.cpg, c.cpg_text, c.driver, cp, source, error)) << error;
    EXPECT_EQ(cp.number, c.number);
    EXPECT_EQ(source, c.source);
  }
  CodePage cp;
  std::string source, error;
  // An unknown name is an error and not a reason to fall back, although driver byte 0 alone would
  // have given 437 in both calls.
  EXPECT_FALSE(ChooseCodePage("no-such-code-page", false, "", 0, cp, source, error));
  EXPECT_NE(error.find("--encoding no-such-code-page"), std::string::npos) << error;
  EXPECT_FALSE(ChooseCodePage("", true, "KLINGON", 0, cp, source, error));
  EXPECT_NE(error.find("KLINGON"), std::string::npos) << error;
}

TEST(CodePages, BytesWithoutACharacterAreMarked) {
  CodePage cp;
  ASSERT_TRUE(CodePageFromName("UTF-8", cp));
  TextDecoder d(cp);
  bool lossy = false;
  // C3 opens a two-byte character but ( cannot continue it, so C3 alone becomes U+FFFD (EF BF BD)
  // and ( is kept. FF never occurs in UTF-8.
  EXPECT_EQ(d.ToUtf8("a\xC3(b\xFF", &lossy), "a\xEF\xBF\xBD(b\xEF\xBF\xBD");
  EXPECT_TRUE(lossy);
  ASSERT_TRUE(CodePageFromName("1252", cp));
  TextDecoder w(cp);
  // Cleared again, or the true left by the UTF-8 text would let the last check pass by itself.
  lossy = false;
  EXPECT_EQ(w.ToUtf8("x\x81y", &lossy), "x\xEF\xBF\xBDy");
  EXPECT_TRUE(lossy);
}

}  // namespace
}  // namespace qv::formats
