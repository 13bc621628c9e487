#include "table/search.h"

#include <algorithm>
#include <array>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/dos_files.h"
#include "platform/pc.h"
#include "table/errors.h"
#include "table/index_hooks.h"
#include "table/navigation.h"
#include "table/work_areas.h"

namespace qv {
namespace {

constexpr uint32_t kMaxPiece = 65520;

struct Fold {
  std::array<uint8_t, 256> up{};
  Fold() {
    for (int c = 0; c < 256; ++c) up[c] = static_cast<uint8_t>(c);
    for (int c = 'a'; c <= 'z'; ++c) up[c] = static_cast<uint8_t>(c - 32);
    const uint8_t pairs[][2] = {{0x81, 0x9A}, {0x82, 0x90}, {0x84, 0x8E}, {0x86, 0x8F},
                                {0x87, 0x80}, {0x91, 0x92}, {0x94, 0x99}, {0xA4, 0xA5}};
    for (const auto& p : pairs) up[p[0]] = p[1];
  }
};

const Fold& Folding() {
  static const Fold f;
  return f;
}

// Case-blind scanner for one word. With SSE2 it tests 16 places at a time for the
// word's first and last letter (in either case) and compares the rest only where both
// fit; otherwise, and for the last places, a Horspool scan over folded bytes.
class WordScanner {
 public:
  explicit WordScanner(const std::string& upper_word) : word_(upper_word) {
    const auto& up = Folding().up;
    size_t m = word_.size();
    std::array<uint32_t, 256> shift_up;
    shift_up.fill(static_cast<uint32_t>(m));
    for (size_t i = 0; i + 1 < m; ++i)
      shift_up[static_cast<uint8_t>(word_[i])] = static_cast<uint32_t>(m - 1 - i);
    for (int c = 0; c < 256; ++c) shift_[c] = shift_up[up[c]];
    // The byte that folds to a capital, when there is one (at most one per capital).
    auto other = [&](uint8_t u) {
      for (int c = 0; c < 256; ++c)
        if (c != u && up[c] == u) return static_cast<uint8_t>(c);
      return u;
    };
    first_[0] = static_cast<uint8_t>(word_[0]);
    first_[1] = other(first_[0]);
    last_[0] = static_cast<uint8_t>(word_[m - 1]);
    last_[1] = other(last_[0]);
  }
  // Calls found(i) for every i in [from, to) where the word starts, in order, until found
  // returns false. The word must lie inside [0, to + m - 1).
  template <class F>
  bool Scan(const uint8_t* buf, size_t from, size_t to, F&& found) const {
    const auto& up = Folding().up;
    const size_t m = word_.size();
    const uint8_t* w = reinterpret_cast<const uint8_t*>(word_.data());
    auto matches = [&](size_t i) {
      for (size_t k = 1; k + 1 < m; ++k)
        if (up[buf[i + k]] != w[k]) return false;
      return true;
    };
    size_t i = from;
#if defined(__SSE2__)
    if (m >= 2) {
      const __m128i f0 = _mm_set1_epi8(static_cast<char>(first_[0]));
      const __m128i f1 = _mm_set1_epi8(static_cast<char>(first_[1]));
      const __m128i l0 = _mm_set1_epi8(static_cast<char>(last_[0]));
      const __m128i l1 = _mm_set1_epi8(static_cast<char>(last_[1]));
      for (; i + 16 <= to; i += 16) {
        __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(buf + i));
        __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(buf + i + m - 1));
        __m128i hit = _mm_and_si128(_mm_or_si128(_mm_cmpeq_epi8(a, f0), _mm_cmpeq_epi8(a, f1)),
                                    _mm_or_si128(_mm_cmpeq_epi8(b, l0), _mm_cmpeq_epi8(b, l1)));
        unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hit));
        while (mask != 0) {
          size_t at = i + static_cast<size_t>(__builtin_ctz(mask));
          mask &= mask - 1;
          if (matches(at) && !found(at)) return false;
        }
      }
    }
#endif
    const uint8_t last = w[m - 1];
    while (i < to) {
      uint8_t c = buf[i + m - 1];
      if (up[c] == last && up[buf[i]] == w[0] && matches(i) && !found(i)) return false;
      i += shift_[c];
    }
    return true;
  }

 private:
  std::string word_;
  std::array<uint32_t, 256> shift_{};
  uint8_t first_[2] = {0, 0};
  uint8_t last_[2] = {0, 0};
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

uint8_t SearchUpCase(uint8_t c) {
  return Folding().up[c];
}

bool Search(bool from_top, uint8_t& field, const std::string& text_in) {
  const auto& up = Folding().up;
  std::string text = text_in;
  for (char& c : text) c = static_cast<char>(up[static_cast<uint8_t>(c)]);
  uint8_t start_field = field;
  field = 0;
  SetLastKey(0);
  WorkArea* a = CheckTable("Search");
  if (!a) return false;
  while (!text.empty() && text.back() == ' ') text.pop_back();
  if (text.empty()) return false;
  DbfTable& t = a->table;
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
  WordScanner scanner(text.substr(woff, wlen));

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
  const uint32_t carry_max = len - 1;
  std::vector<uint8_t> buf(carry_max + static_cast<size_t>(per_piece) * rl);
  const uint32_t records_start = t.header_length;
  uint32_t carry = 0;  // bytes kept from the previous piece at buf[0]
  uint64_t done = records_start + static_cast<uint64_t>(first - 1) * rl;  // next start
  const SearchHook hook = GetSearchHook();

  for (int32_t r = first; r <= t.record_count;) {
    if (EscapePressed()) {
      SetLastKey(27);
      restore();
      return false;
    }
    int32_t n = std::min(per_piece, t.record_count - r + 1);
    uint32_t want = static_cast<uint32_t>(n) * rl, got = 0;
    uint32_t pos = records_start + static_cast<uint32_t>(r - 1) * rl;
    int rc = dos::ReadAt(t.file, pos, buf.data() + carry, want, got);
    if (rc == 0 && got < want) rc = 213;
    if (rc != 0) {
      RaiseError(rc, "File:  " + t.file_name + "  [Search]");
      return false;
    }
    const uint64_t base = pos - carry;  // file offset of buf[0]
    const uint32_t blen = carry + want;
    bool ended = false, found = false;
    if (blen >= len) {
      size_t from = static_cast<size_t>(done - base) + woff;
      size_t to = blen - len + woff + 1;  // word starts for candidates ending in buf
      scanner.Scan(buf.data(), from, to, [&](size_t q) {
        uint64_t s = base + q - woff;
        uint32_t rel = static_cast<uint32_t>(s - records_start);
        int32_t rec = static_cast<int32_t>(rel / rl) + 1;
        uint32_t off = rel % rl;
        uint8_t f = field_at[off];
        if (f == 0 || off + len > rl || field_at[off + len - 1] != f) return true;
        if (start_field != 0 && f != start_field) return true;
        const uint8_t* p = buf.data() + (s - base);
        for (uint32_t k = 0; k < len; ++k)
          if (up[p[k]] != static_cast<uint8_t>(text[k])) return true;
        if (rec > t.record_count) {
          ended = true;
          return false;
        }
        moved = true;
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
    r += n;
    // Keep the last len-1 bytes: candidates starting there end in the next piece.
    if (blen >= len) done = base + blen - len + 1;
    carry = std::min<uint32_t>(carry_max, blen);
    std::copy(buf.data() + blen - carry, buf.data() + blen, buf.data());
  }
  restore();
  return false;
}

}  // namespace qv
