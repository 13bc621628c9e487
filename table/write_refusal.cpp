// Tables and memo files the engine reads but does not write (see write_refusal.h).
#include "table/write_refusal.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/byte_order.h"
#include "table/dbf_file.h"
#include "table/errors.h"
#include "table/in_use.h"
#include "table/table_state.h"
#include "table/work_areas.h"

namespace qv {
namespace {

// One row per version byte known here. When written is false the table is refused whatever its
// fields are; when it is true, TableNotWritten still looks for long character fields and, for 0x83
// and 0x8B, at the memo file.
struct Format {
  uint8_t version;
  const char* name;
  bool written;          // in the layout written here (the fields and memo file decide)
  const char* memo_ext;  // of its memo file
};

constexpr Format kFormats[] = {
    {0x02, "a dBASE II table", true, ""},
    {0x03, "a dBASE III table", true, "DBT"},
    {0x83, "a dBASE III table", true, "DBT"},
    {0x8B, "a dBASE IV table", true, "DBT"},
    {0x8E, "a dBASE IV SQL table", false, "DBT"},
    {0xFB, "a FoxBASE table", false, "DBT"},
    {0xF5, "a FoxPro 2 table", false, "FPT"},
    {0x30, "a Visual FoxPro table", false, "FPT"},
    {0x31, "a Visual FoxPro table with autoincrement fields", false, "FPT"},
    {0x32, "a Visual FoxPro table with varchar or varbinary fields", false, "FPT"},
    {0x04, "a dBASE 7 table", false, "DBT"},
    {0x8C, "a dBASE 7 table", false, "DBT"},
};

const Format* FindFormat(uint8_t version) {
  for (const Format& f : kFormats)
    if (f.version == version) return &f;
  return nullptr;
}

struct Descriptor {
  std::string name;
  char type;
  unsigned length, decimals;
};

const uint8_t* U(std::string_view b, size_t at) {
  return reinterpret_cast<const uint8_t*>(b.data()) + at;
}

// The field descriptors as far as the bytes hold them (the open checks the rest).
std::vector<Descriptor> Descriptors(std::string_view head) {
  const bool old_layout = U(head, 0)[0] == 0x02;
  // Version 0x02 keeps 16-byte descriptors from offset 8, the others 32-byte ones from offset 32,
  // after a header whose bytes 8 and 9 give its whole length. The limit is the smaller of that
  // length and the bytes read, so a false length cannot lead past the buffer.
  const size_t first = old_layout ? 8 : 32, step = old_layout ? 16 : 32;
  size_t limit = head.size();
  if (old_layout) {
    limit = std::min<size_t>(limit, kOldHeaderLength);
  } else if (head.size() >= 10) {
    limit = std::min<size_t>(limit, bytes::GetLe16(U(head, 8)));
  }
  std::vector<Descriptor> out;
  for (size_t at = first; at + step <= limit && U(head, at)[0] != 0x0D; at += step) {
    if (out.size() == kMaxFields) break;
    const char* d = head.data() + at;
    // The name may fill its 11 bytes without a closing zero, hence strnlen. The length and
    // decimals bytes sit at 12 and 15 in the old layout, at 16 and 17 in the newer one.
    out.push_back({std::string(d, strnlen(d, 11)), d[11], U(head, at + (old_layout ? 12 : 16))[0],
                   U(head, at + (old_layout ? 15 : 17))[0]});
  }
  return out;
}

bool IsMemoLink(const Descriptor& d, uint8_t version) {
  // Type B is a memo link except in Visual FoxPro tables, where it is a number held in the record
  // itself.
  const bool visual_foxpro = version == 0x30 || version == 0x31 || version == 0x32;
  return d.type == 'M' || d.type == 'G' || d.type == 'P' || d.type == 'W' ||
         (d.type == 'B' && !visual_foxpro);
}

// The memo file of a format this engine does not write, in words, when it is there.
std::string MemoWords(const Format& f, const MemoPeek& memo) {
  std::string first;
  if (!memo || !memo(f.memo_ext, first)) return "";
  if (std::strcmp(f.memo_ext, "FPT") == 0) return "a FoxPro memo file";
  // Empty words mean the dBASE III layout. It still gets a name here, since the table is refused
  // in any case and the text describes the pair.
  const std::string words = MemoNotWritten(first, f.version == 0xFB);
  return words.empty() ? "a dBASE III memo file" : words;
}

}  // namespace

int ReadMemoPeek(dos::Handle h, std::string& first) {
  first.assign(kMemoPeekSize, '\0');
  uint32_t got = 0;
  const int err = dos::ReadAt(h, 0, first.data(), kMemoPeekSize, got);
  first.resize(err == 0 ? got : 0);
  return err;
}

bool PeekMemoFile(const std::string& name, std::string& first) {
  dos::Handle h = dos::kNoHandle;
  if (dos::Open(name, dos::OpenMode::kReadOnly, h) != 0) return false;
  const bool read = ReadMemoPeek(h, first) == 0;
  dos::Close(h);
  return read;
}

std::string MemoNotWritten(std::string_view first, bool dbase3_table) {
  // The block size takes bytes 20 and 21, so anything shorter shows no sign of another layout.
  if (first.size() < 22) return "";
  static const uint8_t kBlockMark[4] = {0xFF, 0xFF, 0x08, 0x00};
  const uint16_t block_size = bytes::GetLe16(U(first, 20));
  const bool marked = first.size() >= 516 && std::memcmp(first.data() + 512, kBlockMark, 4) == 0;
  // A block size of 512 without the mark passes beside a 0x83 table but gives "a dBASE IV memo
  // file" beside 0x8B. With the mark, even a block size of 0 is refused.
  if ((block_size == 0 || (dbase3_table && block_size == 512)) && !marked) return "";
  // Without the mark, a size such as 100, no multiple of 64, is not put down to dBASE IV; the text
  // only states it.
  if (!marked && block_size % 64 != 0)
    return "a memo file whose header gives blocks of " + std::to_string(block_size) + " bytes";
  std::string words = "a dBASE IV memo file";
  if (block_size != 0 && block_size != 512)
    words += " of " + std::to_string(block_size) + "-byte blocks";
  return words;
}

std::string TableNotWritten(std::string_view head, const MemoPeek& memo) {
  if (head.empty()) return "";
  const uint8_t version = U(head, 0)[0];
  const Format* f = FindFormat(version);
  if (f == nullptr) return "";
  const std::vector<Descriptor> fields = Descriptors(head);
  bool memo_fields = false;
  for (const Descriptor& d : fields) memo_fields = memo_fields || IsMemoLink(d, version);
  if (!f->written) {
    const std::string words = memo_fields ? MemoWords(*f, memo) : "";
    return f->name + (words.empty() ? "" : " with " + words);
  }
  // This check comes before the memo check, so its text wins when both apply. A length byte of 44
  // with a decimals byte of 1 gives 44 + 256 = 300 bytes.
  for (const Descriptor& d : fields)
    if (d.type == 'C' && d.decimals != 0 && version != 0x02)
      return f->name + std::string(" with the character field ") + d.name + " of " +
             std::to_string(d.length + 256 * d.decimals) + " bytes (more than 255)";
  if (version == 0x83 || version == 0x8B) {
    std::string first;
    if (memo && memo("DBT", first)) {
      const std::string words = MemoNotWritten(first, version == 0x83);
      if (!words.empty()) return f->name + (" with " + words);
    }
  }
  return "";
}

std::string TableFileNotWritten(const std::string& file, std::string_view head) {
  // Holding file by reference is enough, as the lambda is called only while TableNotWritten runs.
  // D4.DBF leads to D4.DBT.
  return TableNotWritten(head, [&file](const char* ext, std::string& first) {
    return PeekMemoFile(ForceExt(file, ext), first);
  });
}

bool CheckTableWritable(const std::string& name, const std::string& operation) {
  const std::string file = DefaultExt(name, "DBF");
  dos::Handle h = dos::kNoHandle;
  if (dos::Open(file, dos::OpenMode::kReadOnly, h) != 0) return true;
  std::string head(kHeaderReadSize, '\0');
  uint32_t got = 0;
  const int err = dos::ReadAt(h, 0, head.data(), kHeaderReadSize, got);
  dos::Close(h);
  if (err != 0) return true;
  // Only bytes really read may be judged: an empty file becomes an empty head and passes.
  head.resize(got);
  const std::string why = TableFileNotWritten(file, head);
  if (why.empty()) return true;
  RaiseWriteRefusal(file, why, operation);
  return false;
}

void RaiseWriteRefusal(const std::string& file, const std::string& what,
                       const std::string& operation) {
  std::string& last = table_internal::State().write_refusal;
  // Stored before the raise, so the text is in place however RaiseError leaves. The operation goes
  // only into the raised message.
  last = BaseFileName(file) + " is " + what + ": read-only here";
  RaiseError(kNotWrittenHere, last + " [" + operation + "]");
}

// Refers to the shared state itself: the next refusal changes the text under a caller that kept
// the reference.
const std::string& LastWriteRefusal() {
  return table_internal::State().write_refusal;
}

}  // namespace qv
