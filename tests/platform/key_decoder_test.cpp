#include "platform/key_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace qv::term {
namespace {

std::string Show(const InputEvent& e) {
  char b[64];
  switch (e.kind) {
    case InputEvent::kKey:
      std::snprintf(b, sizeof b, "%02X:%02X", e.ch, e.scan);
      if (e.mods) {
        std::string s = b;
        s += '+';
        if (e.mods & kModShift) s += 'S';
        if (e.mods & kModCtrl) s += 'C';
        if (e.mods & kModAlt) s += 'A';
        return s;
      }
      return b;
    case InputEvent::kMouse:
      std::snprintf(b, sizeof b, "M%d,%d/%d", e.col, e.row, e.buttons);
      return b;
    case InputEvent::kResize:
      std::snprintf(b, sizeof b, "R%dx%d", e.col, e.row);
      return b;
    case InputEvent::kRefused:
      return "X";
  }
  return "?";
}

std::string Drain(KeyDecoder& d) {
  std::string s;
  InputEvent e;
  while (d.Next(e)) s += (s.empty() ? "" : " ") + Show(e);
  return s;
}

// All bytes at once, then the Esc delay passes.
std::string Decode(const std::string& in) {
  KeyDecoder d;
  d.Feed(in.data(), in.size(), 0);
  d.Expire(KeyDecoder::kEscDelayMs);
  return Drain(d);
}

// One byte at a time, all within the delay.
std::string DecodeByteByByte(const std::string& in) {
  KeyDecoder d;
  for (char c : in) d.Feed(&c, 1, 0);
  d.Expire(KeyDecoder::kEscDelayMs);
  return Drain(d);
}

std::string Hex(const std::string& s) {
  std::string h;
  char b[4];
  for (unsigned char c : s) {
    std::snprintf(b, sizeof b, "%02X ", c);
    h += b;
  }
  return h;
}

struct Case {
  const char* in;
  const char* out;
};

void RunTable(const Case* cases, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    std::string in = cases[i].in;
    EXPECT_EQ(Decode(in), cases[i].out) << "input bytes: " << Hex(in);
    EXPECT_EQ(DecodeByteByByte(in), cases[i].out) << "input bytes, one at a time: " << Hex(in);
  }
}

TEST(KeyDecoder, PlainAndControlKeys) {
  const Case cases[] = {
      {"a", "61:1E"},      {"Z", "5A:2C"},      {"1", "31:02"},      {" ", "20:39"},
      {"/", "2F:35"},      {"~", "7E:29"},      {"\r", "0D:1C"},     {"\t", "09:0F"},
      {"\x7f", "08:0E"},   {"\x08", "08:0E"},   {"\x01", "01:1E+C"}, {"\x11", "11:10+C"},
      {"\x1a", "1A:2C+C"}, {"\x03", "03:2E+C"}, {"\x0a", "0A:24+C"},
  };
  RunTable(cases, std::size(cases));
  // A NUL byte (Ctrl-Space) cannot sit in a C string table.
  KeyDecoder d;
  d.Feed("\0", 1, 0);
  EXPECT_EQ(Drain(d), "00:03+C");
}

TEST(KeyDecoder, CursorAndFunctionKeys) {
  const Case cases[] = {
      {"\x1b[A", "00:48"},
      {"\x1b[B", "00:50"},
      {"\x1b[C", "00:4D"},
      {"\x1b[D", "00:4B"},
      {"\x1b[H", "00:47"},
      {"\x1b[F", "00:4F"},
      {"\x1bOA", "00:48"},
      {"\x1bOH", "00:47"},
      {"\x1bOF", "00:4F"},
      {"\x1b[1~", "00:47"},
      {"\x1b[2~", "00:52"},
      {"\x1b[3~", "00:53"},
      {"\x1b[4~", "00:4F"},
      {"\x1b[5~", "00:49"},
      {"\x1b[6~", "00:51"},
      {"\x1b[7~", "00:47"},
      {"\x1b[8~", "00:4F"},
      {"\x1bOP", "00:3B"},
      {"\x1bOQ", "00:3C"},
      {"\x1bOR", "00:3D"},
      {"\x1bOS", "00:3E"},
      {"\x1b[15~", "00:3F"},
      {"\x1b[17~", "00:40"},
      {"\x1b[18~", "00:41"},
      {"\x1b[19~", "00:42"},
      {"\x1b[20~", "00:43"},
      {"\x1b[21~", "00:44"},
      {"\x1b[11~", "00:3B"},
      {"\x1b[[A", "00:3B"},
      {"\x1b[[E", "00:3F"},
      {"\x1b[23~", "00:85"},
      {"\x1b[24~", "00:86"},
      // modifier forms
      {"\x1b[1;2P", "00:54+S"},
      {"\x1b[1;5P", "00:5E+C"},
      {"\x1b[1;3P", "00:68+A"},
      {"\x1b[21;2~", "00:5D+S"},
      {"\x1b[21;5~", "00:67+C"},
      {"\x1b[21;3~", "00:71+A"},
      {"\x1b[15;2~", "00:58+S"},
      {"\x1bO2P", "00:54+S"},
      {"\x1b[1;5D", "00:73+C"},
      {"\x1b[1;5C", "00:74+C"},
      {"\x1b[1;5F", "00:75+C"},
      {"\x1b[6;5~", "00:76+C"},
      {"\x1b[1;5H", "00:77+C"},
      {"\x1b[5;5~", "00:84+C"},
      {"\x1b[1;5A", "00:8D+C"},
      {"\x1b[1;5B", "00:91+C"},
      {"\x1b[3;5~", "00:93+C"},
      {"\x1b[1;2A", "00:48+S"},
      {"\x1b[1;2D", "00:4B+S"},
      {"\x1b[1;3A", "00:98+A"},
      {"\x1b[1;6D", "00:73+SC"},
      {"\x1b[Z", "00:0F+S"},
  };
  RunTable(cases, std::size(cases));
}

TEST(KeyDecoder, AltKeysAndLoneEsc) {
  const Case cases[] = {
      {"\x1b", "1B:01"},
      {"\x1bx", "00:2D+A"},
      {"\x1bX", "00:2D+A"},
      {"\x1b"
       "1",
       "00:78+A"},
      {"\x1b"
       "0",
       "00:81+A"},
      {"\x1b-", "00:82+A"},
      {"\x1b=", "00:83+A"},
      {"\x1b\x7f", "00:0E+A"},
      {"\x1b\r", "00:1C+A"},
      {"\x1b\x1b", "1B:01 1B:01"},
      {"\x1b\x01", "1B:01 01:1E+C"},
      {"\x1b[", "00:1A+A"},
      {"\x1bO", "00:18+A"},
  };
  RunTable(cases, std::size(cases));
}

TEST(KeyDecoder, TruncatedAndGarbageSequences) {
  const Case cases[] = {
      {"\x1b[1;5", ""},                // truncated: dropped after the delay
      {"\x1b[1;5\x1b[A", "00:48"},     // broken off by a new sequence
      {"\x1b[99~a", "61:1E"},          // unknown key number
      {"\x1b[?1;2cq", "71:10"},        // a terminal answer, not a key
      {"\x1b[>0;1;2$zk", "6B:25"},     // intermediates
      {"\x1b[I\x1b[O", ""},            // focus reports
      {"\x1b[1;5\ra", "0D:1C 61:1E"},  // a control ends the broken sequence
      {"\x1b[[", ""},
      {"\x1b[<0;5", ""},  // truncated mouse report
      {"\x1b[<0;5;6;7;8;9Mq", "M4,5/1 71:10"},
  };
  RunTable(cases, std::size(cases));
  std::string endless = "\x1b[" + std::string(500, '1') + "Ab";
  EXPECT_EQ(Decode(endless), "62:30");  // swallowed whole, however it arrives
  EXPECT_EQ(DecodeByteByByte(endless), "62:30");
}

TEST(KeyDecoder, Utf8BecomesCodePage437) {
  const Case cases[] = {
      {"\xc3\xa9", "82:00"},      // é
      {"\xc3\xbc", "81:00"},      // ü
      {"\xc3\x9f", "E1:00"},      // ß
      {"\xc2\xa3", "9C:00"},      // £
      {"\xe2\x94\x80", "C4:00"},  // box drawing horizontal
      {"\xe2\x82\xac", "X"},      // € is not in the code page
      {"\xe4\xb8\xad", "X"},      // a CJK character
      {"\xf0\x9f\x98\x80", "X"},  // an emoji
      {"\xc3", "X"},              // truncated
      {"\xc3"
       "a",
       "X 61:1E"},            // broken off
      {"\x80", "X"},          // stray continuation
      {"\xc0\xaf", "X X"},    // overlong
      {"\xed\xa0\x80", "X"},  // surrogate
      {"\xc2\x85", "X"},      // C1 control
      {"a\xc3\xa4"
       "b",
       "61:1E 84:00 62:30"},
  };
  RunTable(cases, std::size(cases));
}

TEST(KeyDecoder, BracketedPasteArrivesAsTypedKeys) {
  const Case cases[] = {
      {"\x1b[200~ab\x1b[201~", "61:1E 62:30"},
      {"\x1b[200~a\r\nb\nc\x1b[201~", "61:1E 0D:1C 62:30 0D:1C 63:2E"},
      {"\x1b[200~\x1b[Ax\x1b[201~y", "5B:1A 41:1E 78:2D 79:15"},  // no keys inside
      {"\x1b[200~\xc3\xa9\x01\t\x1b[201~", "82:00 09:0F"},
      {"\x1b[200~abc", "61:1E 62:30 63:2E"},  // the end marker never came
  };
  RunTable(cases, std::size(cases));
  KeyDecoder d;
  d.Feed("\x1b[200~", 6, 0);
  EXPECT_TRUE(d.InPaste());
  d.Feed("\x1b[201~", 6, 0);
  EXPECT_FALSE(d.InPaste());
}

TEST(KeyDecoder, MouseAndResizeReports) {
  const Case cases[] = {
      {"\x1b[<0;10;5M", "M9,4/1"},
      {"\x1b[<0;10;5M\x1b[<0;10;5m", "M9,4/1 M9,4/0"},
      {"\x1b[<2;1;1M", "M0,0/2"},
      {"\x1b[<1;1;1M", "M0,0/4"},
      {"\x1b[<0;1;1M\x1b[<2;1;1M\x1b[<2;1;1m", "M0,0/1 M0,0/3 M0,0/1"},
      {"\x1b[<0;1;1M\x1b[<32;7;3M", "M0,0/1 M6,2/1"},  // drag keeps the button
      {"\x1b[<35;7;3M", "M6,2/0"},                     // motion without buttons
      {"\x1b[<64;7;3M\x1b[<65;7;3M", "00:48 00:50"},   // the wheel
      {"\x1b[<0;0;0M", "M0,0/1"},                      // out of range: clamped
      {"\x1b[M !!", "M0,0/1"},                         // classic report
      {"\x1b[M#!!", "M0,0/0"},
      {"\x1b[8;30;100t", "R100x30"},
  };
  RunTable(cases, std::size(cases));
}

TEST(KeyDecoder, LoneEscWaitsForTheDelay) {
  KeyDecoder d;
  d.Feed("\x1b", 1, 1000);
  EXPECT_EQ(d.Deadline(), 1000 + KeyDecoder::kEscDelayMs);
  d.Expire(1000 + KeyDecoder::kEscDelayMs - 1);
  EXPECT_EQ(Drain(d), "");
  d.Feed("[A", 2, 1030);  // the rest of a sequence, in time
  EXPECT_EQ(Drain(d), "00:48");
  EXPECT_EQ(d.Deadline(), -1);
  d.Feed("\x1b", 1, 2000);
  d.Expire(2000 + KeyDecoder::kEscDelayMs);
  EXPECT_EQ(Drain(d), "1B:01");
  d.Feed("[A", 2, 2100);  // too late: plain keys
  EXPECT_EQ(Drain(d), "5B:1A 41:1E");
  d.SetEscDelay(300);  // a slow link
  d.Feed("\x1b", 1, 3000);
  d.Expire(3000 + KeyDecoder::kEscDelayMs);
  EXPECT_EQ(Drain(d), "");
  d.Feed("OP", 2, 3200);
  EXPECT_EQ(Drain(d), "00:3B");
}

// A reader that feeds no more than Room() bytes and takes events out slowly gets every
// event of an input many times the queue's size, in order, also when its pieces cut
// sequences (UTF-8, CSI keys, the paste markers) anywhere and the reading pauses longer
// than the Esc delay while the queue is full.
TEST(KeyDecoder, FeedingWithinRoomLosesNothing) {
  struct Unit {
    const char* bytes;
    const char* events;
  };
  const Unit units[] = {
      {"a", "61:1E"},      {"\xc3\xa9", "82:00"},
      {"\x1b[A", "00:48"}, {"\x1b[1;5D", "00:73+C"},
      {"\r", "0D:1C"},     {"\x1b[200~x\r\ny\x1b[201~", "78:2D 0D:1C 79:15"},
  };
  std::string in, want;
  for (int i = 0; i < 8000; ++i) {
    const Unit& u = units[(i * 7 + i / 5) % std::size(units)];
    in += u.bytes;
    want += (want.empty() ? "" : " ") + std::string(u.events);
  }
  KeyDecoder d;
  std::string got;
  size_t at = 0;
  int64_t now = 0;
  bool was_full = false;
  size_t piece = 1;
  while (at < in.size() || d.HasEvents()) {
    const size_t n = std::min({d.Room(), in.size() - at, piece});
    if (n > 0) {
      d.Feed(in.data() + at, n, now);
      at += n;
    }
    // Room is counted in bytes, each of which may give an event: the queue is nearly
    // full when little is left.
    was_full = was_full || d.Room() < KeyDecoder::kMaxQueued / 8;
    piece = piece * 7 % 1999 + 1;  // pieces of 1 to 1999 bytes
    // Take a few events, then time passes with the reader stopped when full.
    InputEvent e;
    for (int k = 0; k < 20 && d.Next(e); ++k) got += (got.empty() ? "" : " ") + Show(e);
    now += d.Room() < KeyDecoder::kMaxQueued / 8 ? 10 * KeyDecoder::kEscDelayMs : 1;
    if (at == in.size()) d.Expire(now + KeyDecoder::kEscDelayMs);
  }
  EXPECT_TRUE(was_full) << "the input never filled the queue";
  EXPECT_GT(in.size(), 2 * KeyDecoder::kMaxQueued);
  EXPECT_TRUE(got == want)
      << "first difference at character "
      << std::mismatch(got.begin(), got.end(), want.begin(), want.end()).first - got.begin();
}

}  // namespace
}  // namespace qv::term
