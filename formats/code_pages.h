// The code page of a table's texts and their conversion to UTF-8.
//
// Which code page: `--encoding NAME` given by the user wins; else a .CPG file beside
// the table (its first line: "UTF-8", "1252", "CP1251", "ISO-8859-1", ...); else the
// language driver in header byte 29, by the table these formats share; a byte of 0 or
// one the table does not list means code page 437, the code page of the catalogue's
// own tables (which stay 437 whatever they say).
//
// Conversion goes through the C library's iconv. TextDecoder owns its converter; it
// is not shared between threads. Nothing here touches files: the caller reads the
// .CPG file and hands over its bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qv::formats {

struct CodePage {
  int number = 437;                  // 437, 1252, 65001 for UTF-8, ...
  std::string iconv_name = "CP437";  // as iconv_open takes it
  std::string label;                 // "code page 1252 (Western European Windows)"
};

// The code page a language driver byte names; false (and code page 437 in out) for 0
// and for bytes the table does not list.
bool CodePageOfLanguageDriver(uint8_t driver, CodePage& out);

// The code page a .CPG file's text or an --encoding name gives: a number ("1252",
// "437", "65001"), a name iconv knows ("UTF-8", "ISO-8859-1", "CP1251", "windows-1250",
// "ANSI 1251"). False when it names nothing iconv can convert from.
bool CodePageFromName(std::string_view text, CodePage& out);

// Which code page wins: the name given by the user (empty for none), the .CPG file's
// text (cpg_present false when there is no such file), then the header's byte. source
// says which won, in words ("from --encoding", "from the .CPG file", "from header byte
// 29", "by default (header byte 29 is 0)"). False with a message when the user's name or the .CPG
// names nothing iconv converts.
bool ChooseCodePage(std::string_view user_name, bool cpg_present, std::string_view cpg_text,
                    uint8_t driver, CodePage& out, std::string& source, std::string& error);

class TextDecoder {
 public:
  explicit TextDecoder(const CodePage& page);
  ~TextDecoder();
  TextDecoder(const TextDecoder&) = delete;
  TextDecoder& operator=(const TextDecoder&) = delete;

  bool Ready() const { return handle_ != nullptr; }
  // The bytes as UTF-8. A byte (or sequence) the code page holds no character for
  // becomes U+FFFD and sets *lossy when given. A decoder that is not Ready gives the
  // bytes below 0x80 as they are and U+FFFD for the rest.
  std::string ToUtf8(std::string_view bytes, bool* lossy = nullptr);

 private:
  void* handle_ = nullptr;  // iconv_t
};

}  // namespace qv::formats
