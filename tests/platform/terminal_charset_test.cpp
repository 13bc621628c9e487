// The terminal's character set with the C library's iconv: the code page 437 cells in
// ISO-8859-1 and other sets (look-alikes for what a set lacks), typed bytes of those
// sets through the key decoder, and the renderer writing a frame in Latin-1.
#include "platform/terminal_charset.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/key_decoder.h"
#include "platform/screen_render.h"
#include "tests/support/env_guard.h"

namespace qv::term {
namespace {

std::string Shown(const std::string& bytes) {
  std::string s;
  for (unsigned char c : bytes) {
    char b[8];
    std::snprintf(b, sizeof b, c >= 0x20 && c < 0x7F ? "%c" : "\\x%02X", c);
    s += b;
  }
  return s;
}

TEST(TerminalCharset, CellsInLatin1AndLookAlikesForWhatItLacks) {
  const TerminalCharset latin1 = TerminalCharset::Named("ISO-8859-1");
  ASSERT_FALSE(latin1.Utf8()) << "iconv does not know ISO-8859-1";
  const struct {
    uint8_t cell;
    const char* shown;
  } cases[] = {
      {'A', "A"},     {0x00, " "}, {0x82, "\xE9"},  // é
      {0x9C, "\xA3"},                               // £
      {0xE1, "\xDF"},                               // ß
      {0xF8, "\xB0"},                               // °
      {0xC4, "-"},    {0xCD, "="}, {0xB3, "|"},    {0xBA, "|"}, {0xDA, "+"}, {0xCE, "+"},
      {0xB0, "."},    {0xB1, ":"}, {0xB2, "#"},    {0xDB, "#"}, {0xDC, "#"}, {0xFE, "#"},
      {0x18, "^"},    {0x19, "v"}, {0x1A, ">"},    {0x1B, "<"}, {0x10, ">"}, {0x11, "<"},
      {0x1E, "^"},    {0x1F, "v"}, {0x03, "?"},  // a heart: nothing like it in Latin-1
  };
  for (const auto& c : cases)
    EXPECT_EQ(Shown(latin1.Glyph(c.cell)), Shown(c.shown)) << "cell " << int(c.cell);
  std::string line;
  latin1.AppendText(line, "Caf\x82 \xDA\xC4\xBF");
  EXPECT_EQ(Shown(line), Shown("Caf\xE9 +-+"));
}

// Every cell of every set is one byte a terminal shows (no control), so each keeps
// its one column; a set that has line drawing uses it.
TEST(TerminalCharset, EveryCellIsOneShownByteInSingleAndMultiByteSets) {
  for (const char* name : {"ISO-8859-1", "ISO-8859-15", "CP1252", "KOI8-R", "GB18030"}) {
    SCOPED_TRACE(name);
    const TerminalCharset cs = TerminalCharset::Named(name);
    ASSERT_FALSE(cs.Utf8());
    for (int b = 0; b < 256; ++b) {
      const std::string& g = cs.Glyph(static_cast<uint8_t>(b));
      ASSERT_EQ(g.size(), 1u) << "cell " << b;
      const auto c = static_cast<uint8_t>(g[0]);
      EXPECT_TRUE(c >= 0x20 && c != 0x7F) << "cell " << b;
    }
  }
  const TerminalCharset koi8 = TerminalCharset::Named("KOI8-R");
  EXPECT_EQ(Shown(koi8.Glyph(0xC4)), "\\x80");  // KOI8-R's own horizontal line
  EXPECT_EQ(Shown(koi8.Glyph(0xDA)), "\\x82");
  EXPECT_TRUE(TerminalCharset::Named("NO-SUCH-SET").Utf8());
  EXPECT_EQ(TerminalCharset::Named("utf8").Glyph(0x82), "\xC3\xA9");
}

TEST(TerminalCharset, DecodesOneCharacterAtATime) {
  const TerminalCharset latin1 = TerminalCharset::Named("ISO-8859-1");
  const TerminalCharset gb = TerminalCharset::Named("GB18030");
  char32_t u = 0;
  EXPECT_EQ(latin1.Decode("\xE9xyz", 4, u), 1);
  EXPECT_EQ(u, U'\u00E9');
  EXPECT_EQ(gb.Decode("\xA8", 1, u), 0);  // the first of two bytes
  EXPECT_EQ(gb.Decode("\xA8\xA6", 2, u), 2);
  EXPECT_EQ(u, U'\u00E9');
  EXPECT_EQ(gb.Decode("\xFF\x41", 2, u), -1);
}

std::vector<InputEvent> Decoded(KeyDecoder& d, const std::string& bytes) {
  d.Feed(bytes.data(), bytes.size(), 0);
  d.Expire(1000);
  std::vector<InputEvent> out;
  for (InputEvent ev; d.Next(ev);) out.push_back(ev);
  return out;
}

// What the events were: "ch" for a key, "!" for a refused character.
std::string Keys(const std::vector<InputEvent>& evs) {
  std::string s;
  for (const InputEvent& ev : evs) {
    if (!s.empty()) s += ' ';
    char b[8];
    if (ev.kind == InputEvent::kRefused)
      std::snprintf(b, sizeof b, "!");
    else
      std::snprintf(b, sizeof b, "%02X", ev.ch);
    s += b;
  }
  return s;
}

TEST(TerminalCharset, TypedLatin1LettersBecomeTheirCodePageCharacters) {
  const TerminalCharset latin1 = TerminalCharset::Named("ISO-8859-1");
  const struct {
    const char* typed;
    const char* keys;
  } cases[] = {
      {"a\xE9z", "61 82 7A"},                       // é between two letters
      {"\xFC\xDF\xF1\xA3", "81 E1 A4 9C"},          // ü ß ñ £
      {"\xA4", "!"},                                // ¤: the code page lacks it
      {"\x9B", "!"},                                // a C1 control is not text
      {"\x1b[200~\xC9t\xE9\x1b[201~", "90 74 82"},  // pasted: Été
  };
  for (const auto& c : cases) {
    KeyDecoder d;
    d.SetCharset(&latin1);
    EXPECT_EQ(Keys(Decoded(d, c.typed)), c.keys) << Shown(c.typed);
  }
  // A UTF-8 é is two Latin-1 characters; without a set it is one letter again.
  KeyDecoder l;
  l.SetCharset(&latin1);
  EXPECT_EQ(Keys(Decoded(l, "\xC3\xA9")), "! !");  // Ã and ©: the code page has neither
  KeyDecoder u;
  EXPECT_EQ(Keys(Decoded(u, "\xC3\xA9")), "82");
}

TEST(TerminalCharset, AMultiByteCharacterCutBetweenReadsWaitsForItsRest) {
  const TerminalCharset gb = TerminalCharset::Named("GB18030");
  KeyDecoder d;
  d.SetCharset(&gb);
  d.Feed("\xA8", 1, 0);
  InputEvent ev;
  EXPECT_FALSE(d.Next(ev));
  d.Feed("\xA6", 1, 1);
  ASSERT_TRUE(d.Next(ev));
  EXPECT_EQ(ev.ch, 0x82);
  d.Feed("\xA8", 1, 2);  // and never completed: refused once the delay has passed
  d.Expire(2 + KeyDecoder::kEscDelayMs);
  ASSERT_TRUE(d.Next(ev));
  EXPECT_EQ(ev.kind, InputEvent::kRefused);
}

TEST(TerminalCharset, TheRendererWritesTheFrameInTheSet) {
  const TerminalCharset latin1 = TerminalCharset::Named("ISO-8859-1");
  Frame f;
  f.rows = 25;
  f.cells.assign(25 * pc::kColumns, pc::Cell{' ', 0x07});
  const std::string text = "\xDA\xC4 Caf\x82 \xC4\xBF";
  for (size_t i = 0; i < text.size(); ++i) f.cells[i].ch = static_cast<uint8_t>(text[i]);
  RenderOptions opt;
  opt.charset = &latin1;
  const std::string out = Render(Frame{}, f, opt);
  EXPECT_NE(out.find("+- Caf\xE9 -+"), std::string::npos) << Shown(out.substr(0, 80));
  for (unsigned char c : out) EXPECT_TRUE(c < 0x80 || c == 0xE9) << "byte " << int(c);
}

// The locale decides; C, POSIX and a locale that is not installed keep UTF-8.
TEST(TerminalCharset, TheLocaleDecidesOnlyWhenItNamesASetForCertain) {
  for (const char* locale : {"C", "POSIX", "xx_YY.ISO-8859-1", "C.UTF-8"}) {
    test::EnvGuard env("LC_ALL", locale);
    EXPECT_TRUE(TerminalCharset::ForLocale().Utf8()) << locale;
  }
}

}  // namespace
}  // namespace qv::term
