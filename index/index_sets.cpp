// Index sets, orders and REINDEX (see index_sets.h).
#include "index/index_sets.h"

#include <cctype>
#include <vector>

#include "index/index_build.h"
#include "index/index_file.h"
#include "index/key_insert.h"
#include "index/key_lookup.h"
#include "index/node_cache.h"
#include "index/recovery.h"
#include "platform/text_trim.h"
#include "table/navigation.h"

namespace qv::idx {

namespace {

using text::Trim;

bool TakeKeyword(std::string& text, const std::string& keyword) {
  bool seen = false;
  for (size_t at; (at = text.find(keyword)) != std::string::npos;) {
    text.erase(at, keyword.size());
    seen = true;
  }
  return seen;
}

// Puts the slots into the arrangement for Order n: OpenedOrder[n] in slot 1,
// OpenedOrder[1] in slot n, every other slot k OpenedOrder[k]. An index no entry of
// OpenedOrder names keeps a free slot.
void Arrange(AreaIndexes& a, int n) {
  DetachCurrentNodes(a);
  std::vector<std::unique_ptr<IndexFile>> pool;
  for (int k = 1; k <= kOrders; ++k)
    if (a.slot[k]) pool.push_back(std::move(a.slot[k]));
  auto take = [&](IndexFile* p) -> std::unique_ptr<IndexFile> {
    for (auto& u : pool)
      if (u.get() == p) return std::move(u);
    return nullptr;
  };
  for (int k = 1; k <= kOrders; ++k) {
    int from = k == 1 ? n : (k == n ? 1 : k);
    if (a.opened[from]) a.slot[k] = take(a.opened[from]);
  }
  for (auto& u : pool) {
    if (!u) continue;
    for (int k = 1; k <= kOrders; ++k)
      if (!a.slot[k]) {
        a.slot[k] = std::move(u);
        break;
      }
  }
}

std::string OrderText(int n) {
  return std::to_string(n);
}

uint8_t OrderNow() {
  if (!HaveTable()) Fail(215, "No database open in current work area [CurrentOrder]");
  return Here().AnyOpen() ? static_cast<uint8_t>(Here().area_order) : 0;
}

// After a failed rebuild in REINDEX: reopens the slot's old index when `key_maker` is
// given; when that fails too (or nothing can be reopened), closes every index of the
// area, so that no index stays open without the controlling one and misses changes.
// Keeps the error of the rebuild.
void KeepSetAfterFailure(const KeyMaker& key_maker, const std::string& options, int slot) {
  const int code = ErrorCode();
  const std::string text = ErrorText();
  {
    NonFatalErrors quiet;
    if (key_maker) Set_Index_To(key_maker, options, static_cast<uint8_t>(slot));
    if (!key_maker || ErrorCode() != 0) CloseIndexes(HereNumber());
  }
  SetError(code, text);
}

}  // namespace

IndexOptions ParseIndexOptions(const std::string& options) {
  std::string text = Trim(options);
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  IndexOptions o;
  o.nocache = TakeKeyword(text, " NOCACHE");
  o.soundex = TakeKeyword(text, " SOUNDEX");
  o.descending = TakeKeyword(text, " DESCENDING");
  o.name = Trim(text);
  return o;
}

}  // namespace qv::idx

namespace qv {

using namespace idx;

void Set_Index_To(const KeyMaker& key_maker, const std::string& options, uint8_t order) {
  ClearError();
  State().index_refused = false;
  Recover([&] {
    const std::string call = "(<>," + options + "," + OrderText(order) + ")]";
    if (order < 1 || order > kOrders)
      Fail(220, "Index Order parameter out of range [Set_Index_To" + call);
    if (SlotFile(order)) CloseIndexFile(HereNumber(), order);
    if (Trim(options).empty()) return;
    IndexOptions opts = ParseIndexOptions(options);
    const std::string tag = " [SET_INDEX_TO(<>," + opts.name + "," + OrderText(order) + ")]";
    if (!key_maker) Fail(220, "Attempt to open index with NIL KeyMaker." + tag);
    if (!HaveTable())
      Fail(215, "Attempt to open " + opts.name + " index file with no DBF file open." + tag);
    ModeScope modes;
    State().nav_order = order;
    if (order == 1) Here().area_order = 1;
    try {
      OpenIndexFile(key_maker, opts.name, order, !opts.nocache, opts.soundex, opts.descending);
    } catch (const IndexFailure& failure) {
      // An error the table engine raised (a record that could not be read) is not the
      // index file's fault.
      State().index_refused = !failure.raised;
      throw;
    }
    State().nav_order = 1;
    SaveKeys();
  });
}

bool IndexFileRefused() {
  return State().index_refused;
}

uint8_t CurrentOrder() {
  return Recover<uint8_t>(0, [] { return OrderNow(); });
}

void SET_ORDER_TO(uint8_t n) {
  ClearError();
  Recover([&] {
    const std::string call = "[SET_ORDER_TO(" + OrderText(n) + ")]";
    if (!HaveTable()) Fail(215, "No database open in current work area " + call);
    const std::string dbf = "(DBF=" + TableName() + ") ";
    if (n < 1 || n > kOrders)
      Fail(220, "Invalid Index Order Specified: SET_ORDER_TO. " + dbf + call);
    AreaIndexes& a = Here();
    if (!a.slot[1]) Fail(221, "No primary index active. " + dbf + call);
    if (OrderNow() == n) return;
    if (!a.slot[n]) Fail(221, "Index not open.. " + dbf + call);
    const bool at_eof = a.slot[1]->eof;
    // Each index keeps its own cache (or none) wherever it now sits.
    Arrange(a, n);
    ModeScope modes;
    State().nav_order = 1;
    if (RecCount() == 0) {
      SaveKeys();
      a.area_order = n;
      return;
    }
    if (at_eof) {
      GoRecord(RecCount() + 1);
      CheckTableError();
      FindLastRec();
      a.slot[1]->eof = true;
      UseEndNode(a.slot[1]->current->node_no);
    }
    SyncIndex();
    SaveKeys();
    a.area_order = n;
  });
}

void REINDEX() {
  ClearError();
  Recover([&] {
    if (!HaveTable()) Fail(215, "No database open in current work area [REINDEX]");
    AreaIndexes& a = Here();
    if (!a.AnyOpen()) Fail(221, "No open indexes with " + TableName() + " [REINDEX]");
    const uint8_t order = OrderNow();
    Arrange(a, 1);
    a.area_order = 1;
    ClearError();
    for (int slot = 1; slot <= kOrders; ++slot) {
      IndexFile* f = a.slot[slot].get();
      if (!f) continue;
      const bool cached = f->cache != nullptr;
      const KeyMaker key_maker = f->key_maker;
      std::string options = f->name;
      if (f->soundex) options += " SOUNDEX";
      if (f->descending) options += " DESCENDING";
      const std::string open_options = options + (cached ? "" : " NOCACHE");
      CloseIndexFile(HereNumber(), slot);
      Index_On(key_maker, options);
      // A failed build left the index file as it was: it goes back into its slot.
      if (ErrorCode() != 0) return KeepSetAfterFailure(key_maker, open_options, slot);
      Set_Index_To(key_maker, open_options, static_cast<uint8_t>(slot));
      if (ErrorCode() != 0) return KeepSetAfterFailure(nullptr, "", slot);
    }
    SET_ORDER_TO(order);
  });
}

}  // namespace qv
