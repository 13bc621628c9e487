/*
 * Settles on a CodePage and converts text with it. ChooseCodePage takes its answer from
 * CodePageFromName or from the driver table, and the iconv_name it fills in is what TextDecoder
 * later opens. Names and listed driver bytes are accepted only if iconv can open them; the 437
 * default is not tested, so a decoder's Ready still matters. Decoding never fails outright: what
 * cannot be converted becomes a replacement character.
 */
#include "formats/code_pages.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>

namespace qv::formats {
namespace {

// One row per driver byte; a code page number may occur in many rows. Row order matters, because
// CodePageFromName describes a number by the first row that has it: 1252 is labelled "Windows
// ANSI", though three later rows share the number.
struct Driver {
  uint8_t byte;
  int number;
  const char* iconv_name;
  const char* what;
};

// The language drivers of these formats and the code page each stands for.
constexpr Driver kDrivers[] = {
    {0x01, 437, "CP437", "U.S. MS-DOS"},
    {0x02, 850, "CP850", "International MS-DOS"},
    {0x03, 1252, "CP1252", "Windows ANSI"},
    {0x04, 10000, "MACINTOSH", "Standard Macintosh"},
    {0x08, 865, "CP865", "Danish OEM"},
    {0x09, 437, "CP437", "Dutch OEM"},
    {0x0A, 850, "CP850", "Dutch OEM, secondary"},
    {0x0B, 437, "CP437", "Finnish OEM"},
    {0x0D, 437, "CP437", "French OEM"},
    {0x0E, 850, "CP850", "French OEM, secondary"},
    {0x0F, 437, "CP437", "German OEM"},
    {0x10, 850, "CP850", "German OEM, secondary"},
    {0x11, 437, "CP437", "Italian OEM"},
    {0x12, 850, "CP850", "Italian OEM, secondary"},
    {0x13, 932, "CP932", "Japanese Shift-JIS"},
    {0x14, 850, "CP850", "Spanish OEM, secondary"},
    {0x15, 437, "CP437", "Swedish OEM"},
    {0x16, 850, "CP850", "Swedish OEM, secondary"},
    {0x17, 865, "CP865", "Norwegian OEM"},
    {0x18, 437, "CP437", "Spanish OEM"},
    {0x19, 437, "CP437", "English OEM (Britain)"},
    {0x1A, 850, "CP850", "English OEM (Britain), secondary"},
    {0x1B, 437, "CP437", "English OEM (U.S.)"},
    {0x1C, 863, "CP863", "French OEM (Canada)"},
    {0x1D, 850, "CP850", "French OEM, secondary"},
    {0x1F, 852, "CP852", "Czech OEM"},
    {0x22, 852, "CP852", "Hungarian OEM"},
    {0x23, 852, "CP852", "Polish OEM"},
    {0x24, 860, "CP860", "Portuguese OEM"},
    {0x25, 850, "CP850", "Portuguese OEM, secondary"},
    {0x26, 866, "CP866", "Russian OEM"},
    {0x37, 850, "CP850", "English OEM (U.S.), secondary"},
    {0x40, 852, "CP852", "Romanian OEM"},
    {0x4D, 936, "CP936", "Chinese GBK (PRC)"},
    {0x4E, 949, "CP949", "Korean (ANSI/OEM)"},
    {0x4F, 950, "CP950", "Chinese Big 5 (Taiwan)"},
    {0x50, 874, "CP874", "Thai (ANSI/OEM)"},
    {0x57, 1252, "CP1252", "ANSI"},
    {0x58, 1252, "CP1252", "Western European ANSI"},
    {0x59, 1252, "CP1252", "Spanish ANSI"},
    {0x64, 852, "CP852", "Eastern European MS-DOS"},
    {0x65, 866, "CP866", "Russian MS-DOS"},
    {0x66, 865, "CP865", "Nordic MS-DOS"},
    {0x67, 861, "CP861", "Icelandic MS-DOS"},
    {0x6A, 737, "CP737", "Greek MS-DOS (437G)"},
    {0x6B, 857, "CP857", "Turkish MS-DOS"},
    {0x6C, 863, "CP863", "French-Canadian MS-DOS"},
    {0x78, 950, "CP950", "Traditional Chinese Windows"},
    {0x79, 949, "CP949", "Korean Windows"},
    {0x7A, 936, "CP936", "Simplified Chinese Windows"},
    {0x7B, 932, "CP932", "Japanese Windows"},
    {0x7C, 874, "CP874", "Thai Windows"},
    {0x7D, 1255, "CP1255", "Hebrew Windows"},
    {0x7E, 1256, "CP1256", "Arabic Windows"},
    {0x86, 737, "CP737", "Greek OEM"},
    {0x87, 852, "CP852", "Slovenian OEM"},
    {0x88, 857, "CP857", "Turkish OEM"},
    {0x96, 10007, "MAC-CYRILLIC", "Russian Macintosh"},
    {0x97, 10029, "MAC-CENTRALEUROPE", "Macintosh Eastern European"},
    {0x98, 10006, "CP10006", "Greek Macintosh"},
    {0xC8, 1250, "CP1250", "Eastern European Windows"},
    {0xC9, 1251, "CP1251", "Russian Windows"},
    {0xCA, 1254, "CP1254", "Turkish Windows"},
    {0xCB, 1253, "CP1253", "Greek Windows"},
    {0xCC, 1257, "CP1257", "Baltic Windows"},
    {0xF0, 65001, "UTF-8", "UTF-8"},
};

// Gives, for example, "code page 866 (Russian OEM)". UTF-8 goes by its name alone, as its number
// would tell a user little.
std::string Label(int number, const std::string& what) {
  if (number == 65001) return "UTF-8";
  std::string s = "code page " + std::to_string(number);
  return what.empty() ? s : s + " (" + what + ")";
}

// The number and iconv name come from CodePage's own defaults; only the label has none and must be
// filled in.
void Default437(CodePage& out) {
  out = CodePage{};
  out.label = Label(437, "");
}

// Opening a converter is the test, so the answer depends on the iconv of the running system. The
// descriptor is closed at once, or each test would leak one.
bool Converts(const std::string& name) {
  iconv_t cd = iconv_open("UTF-8", name.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  iconv_close(cd);
  return true;
}

// Changes ASCII letters only, so the result does not depend on the locale.
std::string Upper(std::string_view s) {
  std::string u(s);
  for (char& c : u)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return u;
}

}  // namespace

bool CodePageOfLanguageDriver(uint8_t driver, CodePage& out) {
  for (const Driver& d : kDrivers) {
    if (d.byte != driver) continue;
    out.number = d.number;
    out.iconv_name = d.iconv_name;
    out.label = Label(d.number, d.what);
    return true;
  }
  // out is usable even when the result is false, and ChooseCodePage relies on that for its
  // default.
  Default437(out);
  return false;
}

bool CodePageFromName(std::string_view text, CodePage& out) {
  // The first line, blanks (and a byte order mark) cut.
  std::string t(text.substr(0, text.find_first_of("\r\n")));
  // The mark has to go before blanks are trimmed, since it is not a blank and would stay at the
  // front of the name.
  if (t.compare(0, 3, "\xEF\xBB\xBF") == 0) t.erase(0, 3);
  const size_t a = t.find_first_not_of(" \t"), e = t.find_last_not_of(" \t");
  // An empty or blank first line names nothing, even if later lines hold text.
  if (a == std::string::npos) return false;
  std::string name = Upper(t.substr(a, e + 1 - a));
  // "ANSI 1251", "OEM 866", "CP 1252": the number is what counts.
  for (const char* prefix : {"ANSI ", "OEM ", "CP "})
    if (name.compare(0, std::strlen(prefix), prefix) == 0) name.erase(0, std::strlen(prefix));
  // Stays 0 for names without a code page number, such as "ISO-8859-1"; the label is then the name
  // itself.
  int number = 0;
  std::string iconv_name = name;
  // At most five digits keeps stoi well within int. A longer run of digits is treated as a name
  // and left for iconv to judge.
  if (!name.empty() && name.find_first_not_of("0123456789") == std::string::npos &&
      name.size() <= 5) {
    number = std::stoi(name);
    // "866" becomes "CP866". The two exceptions are numbers whose iconv names do not follow that
    // pattern.
    iconv_name = number == 65001 ? "UTF-8" : number == 10000 ? "MACINTOSH" : "CP" + name;
  } else if (name == "UTF8" || name == "UTF-8") {
    number = 65001;
    iconv_name = "UTF-8";
  } else {
    // Here the number serves only the label, and iconv gets the name as given: "windows-1250" is
    // opened as "WINDOWS-1250" and labelled "code page 1250 (Eastern European Windows)".
    for (const char* prefix : {"CP", "WINDOWS-", "IBM"})
      if (name.compare(0, std::strlen(prefix), prefix) == 0 && name.size() > std::strlen(prefix) &&
          name.find_first_not_of("0123456789", std::strlen(prefix)) == std::string::npos)
        number = std::stoi(name.substr(std::strlen(prefix)));
  }
  // Tested before out is written, so a refused name leaves the caller's CodePage as it was.
  if (!Converts(iconv_name)) return false;
  out.number = number;
  out.iconv_name = iconv_name;
  if (number != 0) {
    std::string what;
    for (const Driver& d : kDrivers)
      if (d.number == number) {
        what = d.what;
        break;
      }
    out.label = Label(number, what);
  } else {
    out.label = iconv_name;
  }
  return true;
}

bool ChooseCodePage(std::string_view user_name, bool cpg_present, std::string_view cpg_text,
                    uint8_t driver, CodePage& out, std::string& source, std::string& error) {
  // A source that is present decides alone: if its name cannot be used, the result is false with a
  // message, and the next source is not tried.
  if (!user_name.empty()) {
    if (!CodePageFromName(user_name, out)) {
      error = "--encoding " + std::string(user_name) + ": not a code page this system converts";
      return false;
    }
    source = "from --encoding";
    return true;
  }
  if (cpg_present) {
    if (!CodePageFromName(cpg_text, out)) {
      // Quotes the first line only, at most 40 bytes. Without a line break find_first_of gives
      // npos, which the min turns into 40.
      const std::string first(
          cpg_text.substr(0, std::min<size_t>(cpg_text.find_first_of("\r\n"), 40)));
      error = "the .CPG file names \"" + first +
              "\", not a code page this system converts (give --encoding NAME)";
      return false;
    }
    source = "from the .CPG file";
    return true;
  }
  if (CodePageOfLanguageDriver(driver, out)) {
    // The table may know a driver whose code page this system's iconv lacks. out already holds
    // that page when false is returned, so it must not be used then.
    if (!Converts(out.iconv_name)) {
      error = "header byte 29 names " + out.label +
              ", which this system cannot convert (give --encoding NAME)";
      return false;
    }
    source = "from header byte 29";
    return true;
  }
  // Reached only for a byte the table does not list, with 437 already in out. Byte 0x7F is written
  // from its two halves, 7 and 15, as "7F".
  static const char* kHex = "0123456789ABCDEF";
  source = driver == 0 ? std::string("by default (header byte 29 is 0)")
                       : std::string("by default (header byte 29, 0x") + kHex[driver >> 4] +
                             kHex[driver & 15] + ", is no language driver known here)";
  return true;
}

TextDecoder::TextDecoder(const CodePage& page) {
  iconv_t cd = iconv_open("UTF-8", page.iconv_name.c_str());
  // iconv_open reports failure as -1, not null. Leaving handle_ null in that case gives Ready and
  // the destructor a single value to test.
  if (cd != reinterpret_cast<iconv_t>(-1)) handle_ = cd;
}

TextDecoder::~TextDecoder() {
  if (handle_ != nullptr) iconv_close(static_cast<iconv_t>(handle_));
}

std::string TextDecoder::ToUtf8(std::string_view in, bool* lossy) {
  static const char kReplacement[] = "\xEF\xBF\xBD";
  std::string out;
  out.reserve(in.size() + in.size() / 2);
  bool all_ascii = true;
  for (char c : in)
    if (static_cast<unsigned char>(c) >= 0x80) {
      all_ascii = false;
      break;
    }
  // Pure ASCII is returned unchanged, which spares the converter and works even when the decoder
  // is not Ready.
  if (all_ascii) return std::string(in);
  if (handle_ == nullptr) {
    for (char c : in) {
      if (static_cast<unsigned char>(c) < 0x80) {
        out += c;
      } else {
        // Without a converter, byte sequences cannot be recognised, so a two-byte character whose
        // bytes are both 0x80 or above gives two replacement characters.
        out += kReplacement;
        if (lossy) *lossy = true;
      }
    }
    return out;
  }
  iconv_t cd = static_cast<iconv_t>(handle_);
  // The converter is reused for value after value; this call returns it to its initial state so
  // that nothing carries over from the last one.
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  // iconv's interface wants a non-const pointer, but it only advances the pointer and does not
  // write to the input.
  char* src = const_cast<char*>(in.data());
  size_t left = in.size();
  char buffer[1024];
  while (left > 0) {
    char* dst = buffer;
    size_t room = sizeof buffer;
    const size_t rc = iconv(cd, &src, &left, &dst, &room);
    // Appended before the result is looked at, because iconv may have converted good text ahead of
    // the byte it stopped on.
    out.append(buffer, static_cast<size_t>(dst - buffer));
    if (rc != static_cast<size_t>(-1)) continue;
    // The buffer is full, not the input bad. src and left already stand at the unconverted rest,
    // so the next pass goes on with an emptied buffer.
    if (errno == E2BIG) continue;
    // A byte the code page holds no character for, or a sequence cut at the end of
    // the value: one replacement character for it, and on with the next byte.
    out += kReplacement;
    if (lossy) *lossy = true;
    // src stands on the offending byte, so skipping it guarantees progress. With UTF-8 input, "A",
    // 0xFF, "B" gives "A", U+FFFD, "B"; a value ending in the cut sequence E2 82 gives two
    // replacements, one per byte.
    ++src;
    --left;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  char* dst = buffer;
  size_t room = sizeof buffer;
  // A null input asks iconv for anything it still holds back, as some converters do while waiting
  // for a combining character; without this call the end of the text could be lost.
  iconv(cd, nullptr, nullptr, &dst, &room);
  out.append(buffer, static_cast<size_t>(dst - buffer));
  return out;
}

}  // namespace qv::formats
