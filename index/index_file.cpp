// Index file layout, node I/O, opening and closing (see index_file.h).
#include "index/index_file.h"

#include <algorithm>
#include <memory>

#include "index/index_change.h"
#include "index/index_view.h"
#include "index/key_lookup.h"
#include "index/key_maker.h"
#include "index/node_cache.h"
#include "index/recovery.h"
#include "platform/dos_dir.h"
#include "platform/dos_names.h"
#include "platform/text_trim.h"
#include "table/in_use.h"
#include "table/navigation.h"

namespace qv::idx {

namespace {

// Carries nodes and the header between memory and an index file, and brings that file into and out
// of a work area's slot. Opening checks the header against the file and the table before the index
// enters its slot, then positions it; a failure after that point empties the slot again. Node
// writes keep the block copies and the record count in step and set header_changed, which tells
// closing to rewrite record 0. Closing empties the slot even when a write fails and reports the
// failure last.
constexpr int kShortRead = 100;   // "Disk read error"
constexpr int kShortWrite = 101;  // "Disk write error (probable cause: Disk Full)."

}  // namespace

// Also ends an index whose open failed. The header is not written here; that is left to
// CloseIndexFile, which sets handle to kNoHandle so that it is not closed twice.
IndexFile::~IndexFile() {
  view.Release();  // before the handle closes
  if (handle != dos::kNoHandle) dos::Close(handle);
}

void ReadNode(IndexNode& node, int32_t n, IndexFile& f) {
  // Record 0 is the header, so node numbers run from 1 to records_in_file - 1.
  if (n < 1 || n >= f.records_in_file) Corrupted(f);
  uint8_t copy[kMaxNodeSize];
  const uint8_t* raw = CopyFromIndexView(f, n, copy) ? copy : f.blocks.Find(n);
  if (raw == nullptr) {
    // The block is cut off at the end of the file: with 8 records per block, first 16 and 20
    // records in the file, 4 are asked for.
    const int32_t first = f.blocks.FirstOf(n);
    const uint32_t records =
        static_cast<uint32_t>(std::min(f.blocks.PerBlock(), f.records_in_file - first));
    uint8_t* bytes = f.blocks.Take(n);
    uint32_t got = 0;
    int e = dos::ReadAt(f.handle, static_cast<uint32_t>(first) * f.node_size, bytes,
                        records * f.node_size, got);
    // A short block will do as long as node n arrived whole: for n = 17 and first = 16, two
    // records are enough.
    if (e == 0 && got < static_cast<uint32_t>(n - first + 1) * f.node_size) e = kShortRead;
    if (e != 0) Fail(e, "Error reading index file: " + f.name);
    // The division counts whole records only, so a partly read last one is not taken as held.
    f.blocks.Filled(n, static_cast<int32_t>(got / f.node_size));
    raw = bytes + static_cast<size_t>(n - first) * f.node_size;
  }
  // Decode takes the key length from the file and ignores this byte, so a disagreement has to be
  // caught here.
  if (raw[kNodeLengthByte] != f.key_length) Corrupted(f);
  node.Decode(raw, f.key_length);
  if (node.node_no != n) Corrupted(f);
}

void WriteNode(const IndexNode& node, int32_t n, IndexFile& f) {
  // n equal to records_in_file is allowed and appends: in a file of 5 records, node 5 is new and
  // the count becomes 6. A larger n would leave a gap.
  if (n < 1 || n > f.records_in_file) Corrupted(f);
  uint8_t raw[kMaxNodeSize];
  node.Encode(raw, f.key_length);
  // One positioned write; a file system without one seeks and writes, and a failed
  // positioning is reported as a write failure of the node.
  uint32_t written = 0;
  int e = dos::WriteAt(f.handle, static_cast<uint32_t>(n) * f.node_size, raw, f.node_size, written);
  if (e == 0 && written < f.node_size) e = kShortWrite;
  if (e != 0) {
    // Part of the new bytes may be on disk, so the copy in the blocks no longer vouches for the
    // record.
    f.blocks.Drop(n);
    Fail(e, "Error writing index file: " + f.name);
  }
  f.blocks.Written(n, raw);
  if (n == f.records_in_file) ++f.records_in_file;
  f.header_changed = true;
}

void WriteIndexHeader(IndexFile& f) {
  // The whole record is written: with a key length of 10 that is 31 bytes, the last 10 zero.
  // rec_count lands on the bytes of the change mark and so replaces it.
  std::vector<uint8_t> raw(std::max<uint32_t>(f.node_size, kIndexHeaderSize), 0);
  f.header.Encode(raw.data());
  uint32_t written = 0;
  int e = dos::WriteAt(f.handle, 0, raw.data(), static_cast<uint32_t>(raw.size()), written);
  if (e == 0 && written < raw.size()) e = kShortWrite;
  if (e != 0) Fail(e, "Error writing index file: " + f.name);
  // Reached only after a full write; a failed one leaves the header due.
  f.header_changed = false;
}

std::string IndexPathFor(const std::string& name) {
  // The host's spelling of the path, so that a name given in upper case and the file
  // found regardless of case compare equal.
  return dos::HostPath(DefaultExt(dos::FullPath(name), "IND"));
}

std::pair<int, int> FindOpenIndex(const std::string& full_name) {
  std::string want = text::UpperAscii(full_name);
  for (int a = 1; a <= kWorkAreaCount; ++a)
    for (int s = 1; s <= kOrders; ++s) {
      const auto& f = State().areas[a].slot[s];
      if (f && text::UpperAscii(f->name) == want) return {a, s};
    }
  return {0, 0};
}

namespace {

// Takes an index out of its slot again after a failed open.
void Unplace(AreaIndexes& a, int slot) {
  IndexFile* f = a.slot[slot].get();
  for (auto& o : a.opened)
    if (o == f) o = nullptr;
  // Slot 1 goes with the area's end node, so the current nodes are detached before that node is
  // freed.
  if (slot == 1) {
    DetachCurrentNodes(a);
    a.end_node.reset();
  }
  // The free node is remembered with a pointer to its file, so it is forgotten while the object
  // still exists.
  if (f) ForgetFreeNode(*f);
  a.slot[slot].reset();
}

}  // namespace

void OpenIndexFile(const KeyMaker& key_maker, const std::string& given, int slot, bool use_cache,
                   bool soundex, bool descending) {
  std::string name = IndexPathFor(given);
  auto [open_area, open_slot] = FindOpenIndex(name);
  int here = HereNumber();
  // A file already open in the very slot asked for passes this test and is stopped by the slot
  // check below.
  if (open_area != 0 && !(open_area == here && open_slot == slot)) {
    WorkArea* other = Area(open_area);
    Fail(220, "Index file already open: " + name + " for " + (other ? other->table.file_name : "") +
                  "\n\r" + "Attempting to set index of same name for " + TableName() +
                  ". [Index_On]");
  }
  AreaIndexes& a = Here();
  if (a.slot[slot]) Fail(254, "Internal error: IND pointer already allocated L:1145.");

  auto f = std::make_unique<IndexFile>();
  f->name = name;
  f->key_maker = key_maker;
  f->soundex = soundex;
  f->descending = descending;
  int e = dos::Open(name, TableOpenMode(), f->handle);
  if (IsInUseError(e)) Fail(214, NoteFileInUse(name, "Set_Index_To"));
  if (e != 0) Fail(e, "Unable to open index: " + name);

  // The second read takes its length from a byte not yet checked: at most 255 + 21 = 276 bytes,
  // which fit here.
  uint8_t raw[kIndexHeaderSize + 255 + 1] = {};
  uint32_t got = 0;
  e = dos::ReadAt(f->handle, 0, raw, kIndexHeaderSize, got);
  if (e == 0 && got < static_cast<uint32_t>(kIndexHeaderSize)) e = kShortRead;
  if (e != 0) Fail(e, "Error reading index file: " + name);
  f->node_size = raw[10] + kIndexHeaderSize;
  f->blocks.Reset(f->node_size, use_cache);
  e = dos::ReadAt(f->handle, 0, raw, f->node_size, got);
  if (e == 0 && got < f->node_size) e = kShortRead;
  if (e != 0) Fail(e, "Error reading index file: " + name);
  f->header = IndexHeader::Decode(raw);
  f->key_length = f->header.key_length;
  f->bof = f->header.first_rec == 0;
  f->eof = f->header.last_rec == 0;
  if (f->header.signature != kIndexSignature) Fail(223, "Index file version mismatch: " + name);
  // ReadNode and WriteNode work in buffers of kMaxNodeSize bytes, so a longer key must not get
  // past this point.
  if (f->key_length > kMaxKeyLength)
    Fail(220, "Key length " + std::to_string(f->key_length) + " above " +
                  std::to_string(kMaxKeyLength) + " in index file: " + name + " [Set_Index_To]");
  uint32_t size = 0;
  e = dos::Size(f->handle, size);
  if (e != 0) Fail(e, "Error reading index file: " + name);
  // Counts the header and drops a partial record at the end: 100 bytes at node size 31 give 3.
  f->records_in_file = static_cast<int32_t>(size / f->node_size);

  // A file that still carries the change mark is turned away here, because its count reads as -1.
  if (RecCount() != f->header.rec_count)
    Fail(222,
         "Index file corrupted. \r\nRecord count mismatch between " + name + " and " + TableName());
  // The first and last record numbers must be those of an index of this table.
  const IndexHeader& h = f->header;
  bool empty_ok = h.rec_count == 0 && h.first_rec == 0 && h.last_rec == 0;
  bool full_ok = h.rec_count > 0 && h.first_rec >= 1 && h.first_rec <= h.rec_count &&
                 h.last_rec >= 1 && h.last_rec <= h.rec_count;
  // Even an empty index has two records, the header and root node 1.
  if ((!empty_ok && !full_ok) || f->records_in_file < 2) Corrupted(*f);
  if (use_cache) ViewIndexFile(*f);

  ModeScope modes;
  IndexFile* fp = f.get();
  a.slot[slot] = std::move(f);
  // The slot owns the object from here on, so a later failure has to go through Unplace.
  a.opened[slot] = fp;
  try {
    if (slot == 1) {
      a.end_node = std::make_unique<IndexNode>();
      // Nodes count from 1, so -1 cannot be mistaken for one in the file.
      a.end_node->node_no = -1;
    }
    if (use_cache) CreateCache(*fp);
    fp->current = &fp->buffer;
    State().nav_order = slot;
    std::string key;
    if (!AtEndPosition()) {
      // Tests the key maker against the file's key length before any navigation; at the end
      // position this test is skipped.
      key = MakeKey(*fp);
      if (key.size() != fp->key_length) WrongKeyLength(*fp, key, " " + name + " [Set_Index_To]");
    }
    LoadNode(slot, 1);
    if (fp->current->parent != 0) Corrupted(*fp);
    if (RecCount() > 0) {
      FindFirstRec();
      if (slot == 1) {
        GoRecord(fp->current->rec_no);
        CheckTableError();
        while (!RecordVisible() && !fp->eof) {
          int32_t before = fp->current->node_no;
          FindNextRec();
          // An unchanged node number means the walk made no progress; without this test the loop
          // could run forever.
          if (fp->current->node_no == before) break;
          GoRecord(fp->current->rec_no);
          CheckTableError();
        }
      }
      // The key is made again because the loop above may have moved the table to another record.
      fp->saved_key = AtEndPosition() ? std::string() : MakeKey(*fp);
    } else {
      fp->saved_key = key;
    }
  } catch (...) {
    Unplace(a, slot);
    throw;
  }
}

void CloseIndexFile(int area, int slot) {
  AreaIndexes& a = State().areas[area];
  IndexFile* f = a.slot[slot].get();
  if (!f) return;
  int write_error = 0;
  // An index a change left in doubt keeps (or is given) the change mark, so the next
  // open refuses it. Otherwise the nodes reach the disk before the header that vouches
  // for them.
  if (f->in_doubt && !f->marked) {
    try {
      WriteChangeMark(*f);
    } catch (const IndexFailure& failure) {
      write_error = failure.code;
    }
  } else if (!f->in_doubt && (f->header_changed || f->mark_tried)) {
    try {
      if (f->marked) {
        // IndexChange sets the mark before its node writes, so a marked file may have nodes to
        // commit. If the commit fails, the header is not written and the mark stays.
        if (int e = dos::Commit(f->handle)) Fail(e, "Error writing index file: " + f->name);
      }
      WriteIndexHeader(*f);
    } catch (const IndexFailure& failure) {
      write_error = failure.code;
    }
  }
  // Copied because the messages at the end need the name after the object is gone.
  std::string name = f->name;
  f->view.Release();
  int close_error = dos::Close(f->handle);
  f->handle = dos::kNoHandle;
  for (auto& o : a.opened)
    if (o == f) o = nullptr;
  if (slot == 1) {
    DetachCurrentNodes(a);
    a.end_node.reset();
  }
  ForgetFreeNode(*f);
  a.slot[slot].reset();
  // The slot is emptied even when the header could not be written: the table it
  // belongs to is being closed or re-indexed, and a stale slot would outlive it.
  if (write_error != 0) Fail(write_error, "Error writing index file: " + name);
  if (close_error != 0) Fail(close_error, "Error closing index file: " + name);
}

}  // namespace qv::idx

namespace qv {

void CloseIndexes(int area) {
  if (area < 1 || area > kWorkAreaCount) return;
  NonFatalErrors quiet;
  int code = 0;
  std::string text;
  for (int s = 1; s <= idx::kOrders; ++s) {
    // Cleared for each slot so that a failure is seen as that slot's own. If slots 2 and 5 fail,
    // the error of slot 5 is what the caller gets.
    ClearError();
    idx::Recover([&] { idx::CloseIndexFile(area, s); });
    if (ErrorCode() != 0) {
      code = ErrorCode();
      text = ErrorText();
    }
  }
  idx::State().areas[area].area_order = 1;
  if (code != 0) SetError(code, text);
}

std::string IndexFileName(int slot) {
  idx::IndexFile* f = idx::SlotFile(slot);
  // Longer paths are cut to their first 79 characters.
  return f ? f->name.substr(0, 79) : std::string();
}

}  // namespace qv
