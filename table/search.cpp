#include "table/search.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/dos_files.h"
#include "platform/pc.h"
#include "platform/view_guard.h"
#include "table/errors.h"
#include "table/index_hooks.h"
#include "table/navigation.h"
#include "table/search_scan.h"
#include "table/work_areas.h"

namespace qv {
namespace {

// A piece: the records scanned between two looks at the keyboard, as many whole
// records as fit in 65520 bytes (at least one).
constexpr uint32_t kMaxPiece = 65520;
// Pieces read from the file at once, at most: about 1 MiB.
constexpr int32_t kMaxPiecesPerRead = 16;

// The records of the table, one piece after the other, each with the last bytes of the
// piece before it in front (the carry), so that a place that runs across two pieces is
// seen whole.
//
// Every piece holds the bytes the file has when the search comes to it, as if it were
// read only then. Records in the table's view are copied out of it a piece at a time;
// the others are read from the file several pieces at once, and Forget drops the pieces
// read ahead when other code has run (GO, the filter, the search hook), since it may
// have written to the table. After a Forget one piece is read, and each read without
// one doubles the pieces read next, up to kMaxPiecesPerRead.
class PieceReader {
 public:
  PieceReader(DbfTable& t, uint32_t carry_max, int32_t per_piece)
      : t_(t),
        carry_max_(carry_max),
        per_piece_(per_piece),
        buf_(carry_max + static_cast<size_t>(per_piece) * t.record_length) {}

  // Fetches the piece of records r .. r + n - 1, the one after the last fetched
  // (or the first). A failure gives the error code of the read (213 for a short one),
  // or kRaised when the error is raised already.
  static constexpr int kRaised = -1;
  int Next(int32_t r, int32_t n) {
    const uint32_t rl = t_.record_length;
    const uint32_t pos = t_.header_length + static_cast<uint32_t>(r - 1) * rl;
    const uint32_t want = static_cast<uint32_t>(n) * rl;
    carry_ = size_ == 0 ? 0 : std::min<uint32_t>(carry_max_, size_);
    if (pos < ahead_begin_ || pos + want > ahead_end_) {
      // Keep the carry: the end of the piece before, moved in front of the new bytes.
      if (carry_ > 0)
        std::memmove(buf_.data() + carry_max_ - carry_, region_ + size_ - carry_, carry_);
      if (int rc = Fetch(r, pos, want)) return rc;
    }
    region_ = buf_.data() + carry_max_ + (pos - ahead_begin_) - carry_;
    size_ = carry_ + want;
    return 0;
  }
  void Forget() {
    ahead_begin_ = ahead_end_ = 0;
    pieces_per_read_ = 1;
  }

  const uint8_t* region() const { return region_; }  // the carry, then the piece
  uint32_t size() const { return size_; }
  uint32_t carry() const { return carry_; }

 private:
  int Fetch(int32_t r, uint32_t pos, uint32_t want) {
    // Records the hook appended may be gathered in memory still: they go to the file
    // first, and a failure there is raised with its own text.
    if (!WriteGatheredAppends(t_, "[Search]")) return kRaised;
    ahead_begin_ = ahead_end_ = 0;
    uint8_t* to = buf_.data() + carry_max_;
    if (const uint8_t* bytes = t_.view.Bytes(pos, want)) {
      if (dos::CopyFromView(to, bytes, want)) return Hold(pos, want);
      t_.view.Release();  // the file was cut under the view: read it from here on
    }
    // Whole pieces up to the last record.
    const int64_t records_left = static_cast<int64_t>(t_.record_count) - r + 1;
    const int64_t records =
        std::min<int64_t>(records_left, static_cast<int64_t>(pieces_per_read_) * per_piece_);
    uint32_t ahead = want;
    if (records > 0) ahead = std::max(want, static_cast<uint32_t>(records) * t_.record_length);
    if (buf_.size() < carry_max_ + static_cast<size_t>(ahead)) {
      buf_.resize(carry_max_ + static_cast<size_t>(ahead));
      to = buf_.data() + carry_max_;
    }
    uint32_t got = 0;
    int rc = dos::ReadAt(t_.file, pos, to, ahead, got);
    if (rc != 0 && ahead > want) rc = dos::ReadAt(t_.file, pos, to, ahead = want, got);
    if (rc == 0 && got < want) rc = 213;
    if (rc != 0) return rc;
    pieces_per_read_ = std::min(kMaxPiecesPerRead, pieces_per_read_ * 2);
    return Hold(pos, got);
  }
  int Hold(uint32_t pos, uint32_t n) {
    ahead_begin_ = pos;
    ahead_end_ = pos + n;
    return 0;
  }

  DbfTable& t_;
  const uint32_t carry_max_;
  const int32_t per_piece_;
  std::vector<uint8_t> buf_;  // carry_max_ bytes of room for the carry, then the bytes read
  uint32_t ahead_begin_ = 0, ahead_end_ = 0;  // file bytes held from buf_[carry_max_] on
  const uint8_t* region_ = nullptr;
  uint32_t size_ = 0, carry_ = 0;
  int32_t pieces_per_read_ = 1;
};

// The longest blank-separated word of the text (the first of equally long ones).
void LongestWord(const std::string& text, size_t& offset, size_t& length) {
  offset = 0;
  length = 0;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && text[i] == ' ') ++i;
    size_t start = i;
    while (i < text.size() && text[i] != ' ') ++i;
    if (i - start > length) {
      offset = start;
      length = i - start;
    }
  }
}

// Drops waiting keys; true when one of them was Escape.
bool EscapePressed() {
  if (!EscapeEnabled()) return false;
  bool esc = false;
  while (pc::KeyWaiting())
    if (pc::ReadKey().ch == 27) esc = true;
  return esc;
}

}  // namespace

bool Search(bool from_top, uint8_t& field, const std::string& text_in) {
  std::string text = text_in;
  for (char& c : text) c = static_cast<char>(SearchUpCase(static_cast<uint8_t>(c)));
  uint8_t start_field = field;
  field = 0;
  SetLastKey(0);
  WorkArea* a = CheckTable("Search");
  if (!a) return false;
  while (!text.empty() && text.back() == ' ') text.pop_back();
  if (text.empty()) return false;
  DbfTable& t = a->table;
  if (!WriteGatheredAppends(t, "[Search]")) return false;  // the pieces are read from the file
  if (start_field > t.field_count) start_field = 0;
  SearchAccept() = false;

  const uint32_t rl = t.record_length;
  const uint32_t len = static_cast<uint32_t>(text.size());
  if (rl == 0 || len >= rl) return false;  // no field can hold it
  int32_t first = from_top ? 1 : std::max<int32_t>(t.current_record, 0) + 1;
  if (first > t.record_count) return false;

  // Field number of every byte of a record (0 for the deletion flag).
  std::vector<uint8_t> field_at(rl, 0);
  for (uint8_t f = 1; f <= t.field_count; ++f) {
    const FieldDescriptor& d = t.fields[f - 1];
    for (uint32_t k = d.offset; k < d.offset + d.length && k < rl; ++k) field_at[k] = f;
  }
  size_t woff = 0, wlen = 0;
  LongestWord(text, woff, wlen);
  const WordScanner scanner(text.substr(woff, wlen));

  const int32_t original = t.current_record;
  bool moved = false;
  auto restore = [&] {
    if (!moved) return;
    NonFatalErrors quiet;
    if (original >= 1 && original <= t.record_count)
      GO(original);
    else if (original == t.record_count + 1)
      TakeEndPosition(*a);
  };

  const int32_t per_piece = static_cast<int32_t>(std::max<uint32_t>(1, kMaxPiece / rl));
  PieceReader pieces(t, len - 1, per_piece);
  const uint32_t records_start = t.header_length;
  uint64_t done = records_start + static_cast<uint64_t>(first - 1) * rl;  // next start
  const SearchHook hook = GetSearchHook();

  for (int32_t r = first; r <= t.record_count;) {
    if (EscapePressed()) {
      SetLastKey(27);
      restore();
      return false;
    }
    const int32_t n = std::min(per_piece, t.record_count - r + 1);
    if (int rc = pieces.Next(r, n)) {
      if (rc != PieceReader::kRaised) RaiseError(rc, "File:  " + t.file_name + "  [Search]");
      return false;
    }
    const uint8_t* buf = pieces.region();
    const uint32_t blen = pieces.size();
    // File offset of buf[0].
    const uint64_t base = records_start + static_cast<uint64_t>(r - 1) * rl - pieces.carry();
    bool ended = false, found = false, ran = false;
    if (blen >= len) {
      size_t from = static_cast<size_t>(done - base) + woff;
      size_t to = blen - len + woff + 1;  // word starts for candidates ending in buf
      scanner.Scan(buf, from, to, [&](size_t q) {
        uint64_t s = base + q - woff;
        uint32_t rel = static_cast<uint32_t>(s - records_start);
        int32_t rec = static_cast<int32_t>(rel / rl) + 1;
        uint32_t off = rel % rl;
        uint8_t f = field_at[off];
        if (f == 0 || off + len > rl || field_at[off + len - 1] != f) return true;
        if (start_field != 0 && f != start_field) return true;
        const uint8_t* p = buf + (s - base);
        for (uint32_t k = 0; k < len; ++k)
          if (SearchUpCase(p[k]) != static_cast<uint8_t>(text[k])) return true;
        if (rec > t.record_count) {
          ended = true;
          return false;
        }
        moved = ran = true;
        GO(rec);
        if (ErrorCode() != 0) {
          ended = true;
          return false;
        }
        if (!RecordVisible()) return true;
        if (hook) {
          hook();
          if (!SearchAccept()) return true;
        }
        field = f;
        found = true;
        return false;
      });
    }
    if (found) return true;
    if (ended) {
      if (ErrorCode() == 0) restore();
      return false;
    }
    if (ran) pieces.Forget();
    r += n;
    // The last len-1 bytes go on as the next piece's carry: candidates starting
    // there end in the next piece.
    if (blen >= len) done = base + blen - len + 1;
  }
  restore();
  return false;
}

}  // namespace qv
