// GET type codes, the caller's variables behind a GET, and the GET entry itself.
//
// A GET edits a variable that the caller owns: GetVar is the typed view of that memory
// (address and size in bytes). Fixed-size types (logical, byte, char, real, word,
// integer, signed byte, long, memo) must be given exactly their size; text types
// (date, time, string, display text, password) are length-prefixed byte buffers: byte
// 0 holds the length, the characters follow, and `size` is the whole buffer including
// the length byte. Nothing the forms do ever writes past `size` bytes.
//
// GetEntry is the data model of one placed field. The level's table owns its entries,
// and each entry owns its label and template copies. This header is plain data and the
// pure type rules (default widths and ranges, range clamping); it reports no errors.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace qv {

enum GetType : uint8_t {
  kGetUndefined = 0,
  kGetLogical = 1,      // uint8_t or bool: 0 false, other true
  kGetByte = 2,         // uint8_t
  kGetChar = 3,         // one char
  kGetDate = 4,         // length-prefixed text
  kGetTime = 5,         // length-prefixed text
  kGetReal = 6,         // double
  kGetString = 7,       // length-prefixed text
  kGetWord = 8,         // uint16_t
  kGetInteger = 9,      // int16_t
  kGetSignedByte = 10,  // int8_t
  kGetLong = 11,        // int32_t
  kGetMemo = 12,        // int32_t memo block number
  kGetDisplay = 13,     // length-prefixed text, shown but never edited or stored
  kGetPassword = 14,    // length-prefixed text, shown as asterisks
};
constexpr int kGetTypeCount = 15;

constexpr int kGetLevels = 6;
constexpr int kMaxGets = 128;
constexpr uint8_t kNoFunction = 255;
// Columns of one field counted from its first column; columns past 80 wrap to the
// following screen rows.
constexpr int kMaxFieldColumn = 400;

// A procedure that the input loop calls (entry, validation, key procedures).
using GetProc = std::function<void()>;

// The caller's variable behind a GET.
struct GetVar {
  void* ptr = nullptr;
  size_t size = 0;

  GetVar() = default;
  GetVar(void* p, size_t n) : ptr(p), size(n) {}

  static GetVar Logical(uint8_t& v) { return {&v, 1}; }
  static GetVar Logical(bool& v) { return {&v, 1}; }
  static GetVar Byte(uint8_t& v) { return {&v, 1}; }
  static GetVar Char(char& v) { return {&v, 1}; }
  static GetVar Real(double& v) { return {&v, sizeof v}; }
  static GetVar Word(uint16_t& v) { return {&v, sizeof v}; }
  static GetVar Integer(int16_t& v) { return {&v, sizeof v}; }
  static GetVar SignedByte(int8_t& v) { return {&v, sizeof v}; }
  static GetVar Long(int32_t& v) { return {&v, sizeof v}; }
  static GetVar Memo(int32_t& v) { return {&v, sizeof v}; }
  // A length-prefixed text buffer of `capacity` bytes (length byte included), such as
  // a C or D slot of a record buffer.
  static GetVar Text(uint8_t* buf, size_t capacity) { return {buf, capacity}; }
  template <size_t N>
  static GetVar Text(uint8_t (&buf)[N]) {
    return {buf, N};
  }
};

// Whether the type's variable is a length-prefixed text.
bool IsTextType(uint8_t type);
// byte, real, word, integer, signed byte, long.
bool IsNumericType(uint8_t type);
// The size a fixed-size type's variable must have (0 for text types and undefined).
size_t FixedVarSize(uint8_t type);
// Whether the variable can serve a field of the type (non-null, right size; a text
// buffer needs at least its length byte).
bool VarFitsType(const GetVar& v, uint8_t type);

// Text of a length-prefixed buffer (length bounded by the buffer) and storing one (cut
// to the buffer).
std::string VarText(const GetVar& v);
void SetVarText(const GetVar& v, const std::string& text);

struct GetEntry {
  std::string label;
  bool has_template = false;
  std::string tmpl;
  uint16_t template_capacity = 0;
  uint8_t function_code = kNoFunction;
  uint8_t normal_color = 0x07;
  uint8_t enhanced_color = 0x70;
  int row = 1;        // relative to the current window, from 1
  int label_col = 1;  // column of the label
  int field_col = 1;  // first column of the input field
  GetVar target;
  int last_col = 1;      // last column of the input field
  uint8_t decimals = 0;  // reals: decimals; time: hours flag; string: trim on store
  std::string left_delim;
  std::string right_delim;
  bool required = false;
  bool range_active = false;
  bool clear_on_type = false;
  std::string range_low;   // at most 14 characters
  std::string range_high;  // at most 14 characters
  uint8_t type = kGetUndefined;
  GetProc when;   // entry procedure
  GetProc valid;  // validation procedure
  uint8_t number = 0;
  uint8_t width = 0;  // display width of the value
  // A scrolling field (SetScroll): the characters it edits and stores, more than its
  // columns on the screen; 0 when it edits exactly its columns.
  int scroll_length = 0;
  // The first edit position shown while a scrolling field is edited (set by the input
  // loop; 0 otherwise).
  int shown_from = 0;

  // Columns of the input field on the screen (field column to last column, at least
  // one).
  int ShownWidth() const { return last_col >= field_col ? last_col - field_col + 1 : 1; }
  // Characters the input loop edits: the shown columns, or more for a scrolling field.
  int EditWidth() const { return scroll_length > 0 ? scroll_length : ShownWidth(); }
  // Characters a text field stores: its width, or a scrolling field's whole length.
  int StoredWidth() const { return scroll_length > 0 ? scroll_length : width; }
  // The template character at edit position i (0-based), or 0 without a template or
  // past its end.
  uint8_t TemplateAt(int i) const {
    return has_template && i >= 0 && i < static_cast<int>(tmpl.size())
               ? static_cast<uint8_t>(tmpl[i])
               : 0;
  }
};

// ---- type rules applied by SayGet ----
// The width a field of the type gets (the caller's width, current text length, century
// setting as the rules say).
int DefaultWidth(uint8_t type, int width, int text_length, bool century);
// The default range of integer types for the width; false when there is none.
bool DefaultRange(uint8_t type, int width, std::string& low, std::string& high);
// SetRange's clamping of numeric bounds to the type (other types unchanged).
void ClampRange(uint8_t type, std::string& low, std::string& high);

}  // namespace qv
