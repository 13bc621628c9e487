// The tool's text escapes: what reaches a terminal holds no control character and no
// byte that is not UTF-8; a CSV export reads back to the same bytes; only well-formed
// UTF-8 is taken.
#include "tools/tool/text_codec.h"

#include <gtest/gtest.h>

#include <string>

namespace qv::tool {
namespace {

using namespace std::string_literals;

// No byte a terminal acts on: C0, DEL, C1 (C2 80-9F), and the text is valid UTF-8.
bool TerminalSafe(const std::string& s) {
  for (size_t i = 0; i < s.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x20 && c != '\n') return false;
    if (c == 0x7F) return false;
    if (c == 0xC2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) <= 0x9F) return false;
  }
  return ValidUtf8(s);
}

TEST(TextCodec, DisplayTextEscapesControlsAndBytesThatAreNotUtf8) {
  const struct {
    std::string in, shown;
  } cases[] = {
      {"plain", "plain"},
      {"Gr\xC3\xBCn \xE2\x94\x80", "Gr\xC3\xBCn \xE2\x94\x80"},  // UTF-8 kept
      {"a\x1B[2Jb", "a\\x1B[2Jb"},
      {"nul\0cut"s, "nul\\x00cut"},
      {"line\nend\r", "line\\x0Aend\\x0D"},
      {"del\x7F", "del\\x7F"},
      {"csi\xC2\x9B"
       "1m",
       "csi\\xC2\\x9B1m"},                     // C1 control
      {"cp437 \x81\xE9", "cp437 \\x81\\xE9"},  // code page bytes
      {"\xC0\x9B", "\\xC0\\x9B"},              // overlong ESC
      {"cut \xE2\x94", "cut \\xE2\\x94"},
      {"back\\slash \\x41", "back\\slash \\x41"},  // display need not be reversible
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DisplayText(c.in), c.shown) << c.in;
    EXPECT_TRUE(TerminalSafe(DisplayText(c.in))) << c.in;
  }
}

TEST(TextCodec, CsvExportReadsBackToTheSameBytes) {
  const struct {
    std::string in, exported;
    bool memo;
  } cases[] = {
      {"plain", "plain", false},
      {"tab\there", "tab\\x09here", false},
      {"esc\x1B", "esc\\x1B", false},
      {"nul\0x"s, "nul\\x00x", false},
      {"two\nlines\n", "two\\x0Alines\\x0A", false},
      {"two\nlines\n", "two\nlines\n", true},  // memo line ends stay line feeds
      {"cr\r\n", "cr\\x0D\n", true},
      {"C:\\x64\\tools", "C:\\x5Cx64\\tools", false},  // reads as an escape: guarded
      {"\\x4", "\\x4", false},
      {"\\xZZ \\", "\\xZZ \\", false},
      {"\\\\x41", "\\\\x5Cx41", false},
      {"\xC2\x85next", "\\xC2\\x85next", false},
      {"\xFF\xFE", "\\xFF\\xFE", false},
      {"\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9", false},
  };
  for (const auto& c : cases) {
    const std::string out = CsvExportField(c.in, c.memo);
    EXPECT_EQ(out, c.exported) << c.in;
    EXPECT_TRUE(TerminalSafe(out)) << c.in;
    EXPECT_EQ(CsvImportUnescape(out), c.in) << c.in;
  }
  // Every byte value, alone and after a backslash, survives the trip.
  for (int b = 0; b < 256; ++b) {
    for (const std::string& in :
         {std::string(1, static_cast<char>(b)), "\\x" + std::string(1, static_cast<char>(b)) + "F",
          "\\" + std::string(1, static_cast<char>(b)) + "41"}) {
      EXPECT_EQ(CsvImportUnescape(CsvExportField(in)), in) << b;
      EXPECT_EQ(CsvImportUnescape(CsvExportField(in, true)), in) << b;
    }
  }
  EXPECT_EQ(CsvImportUnescape("\\x41\\x6a\\x6A\\x0"), "Ajj\\x0");
}

TEST(TextCodec, OnlyWellFormedUtf8IsValid) {
  const struct {
    std::string text;
    bool valid;
    size_t bad_at;
  } cases[] = {
      {"", true, 0},
      {"ascii", true, 0},
      {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF", true, 0},  // up to U+10FFFF
      {"a\xC0\x9B", false, 1},                                            // overlong ESC
      {"\xC0\x80", false, 0},                                             // overlong NUL
      {"\xC1\xBF", false, 0},
      {"\xE0\x80\x80", false, 0},
      {"\xE0\x9F\xBF", false, 0},
      {"\xF0\x8F\xBF\xBF", false, 0},
      {"ab\xED\xA0\x80", false, 2},  // surrogate
      {"\xED\xBF\xBF", false, 0},
      {"\xF4\x90\x80\x80", false, 0},  // past U+10FFFF
      {"\xF5\x80\x80\x80", false, 0},
      {"cut\xE2\x82", false, 3},
      {"\xF0\x9F\x98", false, 0},
      {"stray\x80", false, 5},
      {"\xFE", false, 0},
  };
  for (const auto& c : cases) {
    size_t at = 99;
    EXPECT_EQ(ValidUtf8(c.text, &at), c.valid) << c.text;
    if (!c.valid) {
      EXPECT_EQ(at, c.bad_at) << c.text;
      std::string cp;
      EXPECT_FALSE(Utf8ToCp437(c.text, cp)) << c.text;
    }
  }
  std::string cp;
  EXPECT_FALSE(Utf8ToCp437("\xC0\x9B", cp));
  EXPECT_EQ(cp.find('\x1B'), std::string::npos);
}

TEST(TextCodec, JsonHoldsNoControlCharacter) {
  EXPECT_EQ(JsonString("a\"b\\c\n\x1B\x7F\xC2\x9B\xC3\xA9"),
            "\"a\\\"b\\\\c\\n\\u001b\\u007f\\u009b\xC3\xA9\"");
  EXPECT_EQ(JsonString("\xC0\x9B"), "\"\\ufffd\\ufffd\"");
}

}  // namespace
}  // namespace qv::tool
