// Index_On and BuildTree (see index_build.h).
#include "index/index_build.h"

#include <algorithm>
#include <cstring>
#include <list>
#include <unordered_map>
#include <vector>

#include "index/index_file.h"
#include "index/index_sets.h"
#include "index/index_slots.h"
#include "index/key_maker.h"
#include "index/key_sort.h"
#include "index/record_scan.h"
#include "index/recovery.h"
#include "platform/dos_names.h"
#include "table/dbf_file.h"
#include "table/in_use.h"
#include "table/navigation.h"

namespace qv::idx {

namespace {

const char* const kBuildTag = ". [Index_On/MakeIndex]";

// Write-back buffer for the new file. BuildTree writes each node once, at scattered
// places (a right child is written only after its left sibling's whole subtree), so the
// nodes are gathered in a few blocks and each block reaches the file in one write. A
// block written before and needed again is read back first, so no write ever covers
// bytes of the file with stale zeros.
class TreeWriter {
 public:
  TreeWriter(dos::Handle h, uint32_t node_size, std::string name)
      : handle_(h), node_size_(node_size), name_(std::move(name)) {}

  void Put(const IndexNode& node) {
    uint8_t raw[kMaxNodeSize];
    node.Encode(raw, static_cast<int>(node_size_) - kIndexHeaderSize);
    uint64_t pos = static_cast<uint64_t>(node.node_no) * node_size_;
    uint32_t done = 0;
    while (done < node_size_) {
      uint64_t at = pos + done;
      Block& b = Get(at / kBlockBytes);
      uint32_t in_block = static_cast<uint32_t>(at % kBlockBytes);
      uint32_t n = std::min<uint32_t>(node_size_ - done, kBlockBytes - in_block);
      std::memcpy(b.data.data() + in_block, raw + done, n);
      b.lo = std::min(b.lo, in_block);
      b.hi = std::max(b.hi, in_block + n);
      done += n;
    }
  }

  void Flush() {
    for (auto& [number, b] : blocks_) WriteBlock(number, b);
  }

 private:
  static constexpr uint32_t kBlockBytes = 65536;
  static constexpr size_t kMaxBlocks = 32;
  struct Block {
    std::vector<uint8_t> data;
    uint32_t lo = kBlockBytes, hi = 0;
    std::list<uint64_t>::iterator age;
  };

  Block& Get(uint64_t number) {
    // Consecutive nodes mostly share a block; that one is the youngest already.
    if (last_ != nullptr && last_number_ == number) return *last_;
    auto it = blocks_.find(number);
    if (it != blocks_.end()) {
      ages_.splice(ages_.end(), ages_, it->second.age);
      last_ = &it->second;
      last_number_ = number;
      return it->second;
    }
    if (blocks_.size() >= kMaxBlocks) {
      uint64_t oldest = ages_.front();
      auto old = blocks_.find(oldest);
      WriteBlock(oldest, old->second);
      written_.push_back(oldest);
      ages_.pop_front();
      blocks_.erase(old);
    }
    Block& b = blocks_[number];
    b.data.assign(kBlockBytes, 0);
    if (std::find(written_.begin(), written_.end(), number) != written_.end()) {
      uint32_t got = 0;
      int e = dos::ReadAt(handle_, static_cast<uint32_t>(number * kBlockBytes), b.data.data(),
                          kBlockBytes, got);
      if (e != 0) Fail(e, "Error reading index file: " + name_ + kBuildTag);
    }
    b.age = ages_.insert(ages_.end(), number);
    last_ = &b;
    last_number_ = number;
    return b;
  }

  void WriteBlock(uint64_t number, Block& b) {
    if (b.hi <= b.lo) return;
    uint32_t written = 0;
    uint32_t n = b.hi - b.lo;
    int e = dos::WriteAt(handle_, static_cast<uint32_t>(number * kBlockBytes + b.lo),
                         b.data.data() + b.lo, n, written);
    if (e == 0 && written < n) e = 101;
    if (e != 0) Fail(e, "Error writing index file: " + name_ + kBuildTag);
    b.lo = kBlockBytes;
    b.hi = 0;
  }

  dos::Handle handle_;
  uint32_t node_size_;
  std::string name_;
  std::unordered_map<uint64_t, Block> blocks_;
  std::list<uint64_t> ages_;
  std::vector<uint64_t> written_;
  Block* last_ = nullptr;  // the block Get gave last (blocks_ keeps it in place)
  uint64_t last_number_ = 0;
};

// Writes the tree of sort positions 1..count: each range's middle entry is its node,
// moved back to the first entry of its run of equal keys (equal keys go right), the
// part before it the left subtree, the part after it the right one. A node's two
// children are numbered when the node is written; the left subtree is written whole
// before the right one. Ranges wait on an explicit stack, so a run of equal keys (a
// right spine as long as the run) needs no deeper call chain than a unique key.
struct TreeBuild {
  KeySort& sort;
  TreeWriter& out;
  int key_length;
  int32_t counter = 1;
  ReadProgressHook progress = GetReadProgressHook();

  // The first position in lo..mid whose key equals the key at mid (1-based positions:
  // position k is sort entry k - 1). Looks at the entry before mid and at lo first (a
  // range inside one run, the common case of a long run), then steps back from mid in
  // doubling strides and halves the last one, so that a run costs a few comparisons,
  // all on sort pages near mid or lo.
  int64_t RunStart(int64_t lo, int64_t mid) {
    char key[kMaxKeyLength];
    std::memcpy(key, sort.Key(mid - 1), key_length);
    auto same = [&](int64_t at) { return std::memcmp(sort.Key(at - 1), key, key_length) == 0; };
    if (mid == lo || !same(mid - 1)) return mid;
    if (same(lo)) return lo;  // the whole range up to mid is one run
    int64_t equal = mid - 1;  // known equal
    int64_t stride = 1;
    int64_t differs = lo;  // known different
    while (equal - stride > lo) {
      if (!same(equal - stride)) {
        differs = equal - stride;
        break;
      }
      equal -= stride;
      stride *= 2;
    }
    while (equal - differs > 1) {
      const int64_t at = differs + (equal - differs) / 2;
      if (same(at))
        equal = at;
      else
        differs = at;
    }
    return equal;
  }

  void Build(int64_t count) {
    struct Range {
      int64_t lo, hi;
      int32_t number, parent;
    };
    std::vector<Range> pending{{1, count, 1, 0}};
    IndexNode node;  // every field set for each node written
    while (!pending.empty()) {
      const Range r = pending.back();
      pending.pop_back();
      if (r.lo > r.hi) continue;
      const int64_t mid = RunStart(r.lo, (r.lo + r.hi) / 2);
      const int32_t left = r.lo > mid - 1 ? 0 : ++counter;
      const int32_t right = mid + 1 > r.hi ? 0 : ++counter;
      node.rec_no = sort.RecNo(mid - 1);
      node.node_no = r.number;
      node.right = right;
      node.left = left;
      node.parent = r.parent;
      node.SetKey(std::string_view(sort.Key(mid - 1), key_length));
      out.Put(node);
      if (progress) progress();
      pending.push_back({mid + 1, r.hi, right, r.number});
      pending.push_back({r.lo, mid - 1, left, r.number});
    }
  }
};

// The new index in its work file until the build has finished: removed when the build
// fails, put in the index's place when it succeeds.
// Holds an existing file open for writing, and so its lock, for a scope; 214 when
// another handle holds it. A missing file is nothing to hold.
class HeldFile {
 public:
  explicit HeldFile(const std::string& name) {
    if (!dos::FileExists(name)) return;
    int e = dos::Open(name, dos::OpenMode::kReadWrite, handle_);
    if (IsInUseError(e)) Fail(214, NoteFileInUse(name, "Index_On/MakeIndex"));
  }
  ~HeldFile() {
    if (handle_ != dos::kNoHandle) dos::Close(handle_);
  }
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;

 private:
  dos::Handle handle_ = dos::kNoHandle;
};

class PartialIndex {
 public:
  PartialIndex(dos::Handle h, std::string work, std::string target, std::string name)
      : handle_(h), work_(std::move(work)), target_(std::move(target)), name_(std::move(name)) {}
  ~PartialIndex() {
    if (handle_ != dos::kNoHandle) dos::Close(handle_);
    if (!done_) dos::Delete(work_);
  }
  dos::Handle handle() const { return handle_; }
  // Commits and closes the work file, then replaces the index by it.
  void Finish() {
    int e = dos::Commit(handle_);
    if (e != 0) Fail(e, "Error writing index file: " + name_);
    e = dos::Close(handle_);
    handle_ = dos::kNoHandle;
    if (e != 0) Fail(e, "Error closing index file: " + name_);
    e = dos::Replace(work_, target_);
    if (e != 0) Fail(e, "Error creating index file: " + name_);
    done_ = true;
  }

 private:
  dos::Handle handle_;
  std::string work_, target_, name_;
  bool done_ = false;
};

void WriteBuildHeader(dos::Handle h, const IndexHeader& header, uint32_t node_size,
                      const std::string& name) {
  std::vector<uint8_t> raw(node_size, 0);
  header.Encode(raw.data());
  uint32_t written = 0;
  int e = dos::WriteAt(h, 0, raw.data(), node_size, written);
  if (e == 0 && written < node_size) e = 101;
  if (e != 0) Fail(e, "Error writing index file: " + name);
}

// Puts the table back on the record it was on, keeping the error that stopped the
// build.
class TablePosition {
 public:
  TablePosition() : rec_(RecNo()) {}
  ~TablePosition() {
    if (!moved_) return;
    int code = ErrorCode();
    std::string text = ErrorText();
    {
      NonFatalErrors quiet;
      GoRecord(rec_);
    }
    if (code != 0) SetError(code, text);
  }
  void Moved() { moved_ = true; }
  void Restore() {
    moved_ = false;
    GoRecord(rec_);
    CheckTableError();
  }

 private:
  int32_t rec_;
  bool moved_ = false;
};

// The key that fixes the key length: the current record's, or record 1's when the
// table stands on its end position (no key is made there).
std::string FirstKey(const IndexFile& f) {
  if (!AtEndPosition()) return MakeKey(f);
  TablePosition position;
  position.Moved();
  RecordScan record;
  record.Go(1);
  std::string key = MakeKey(f);
  position.Restore();
  return key;
}

void BuildIndex(const KeyMaker& key_maker, const std::string& options) {
  IndexOptions opts = ParseIndexOptions(options);
  if (opts.name.empty()) Fail(220, std::string("Index filename not specified") + kBuildTag);
  const std::string name = IndexPathFor(opts.name);
  if (!HaveTable()) Fail(215, "Database not open attempting to index to " + name + kBuildTag);
  if (FindOpenIndex(name).first != 0) Fail(214, name + "  [MakeIndex/INDEX_ON]");
  if (!key_maker) Fail(220, "Attempt to build index with NIL KeyMaker" + std::string(kBuildTag));

  IndexFile f;
  f.name = name;
  f.key_maker = key_maker;
  f.soundex = opts.soundex;
  f.descending = opts.descending;
  const std::string first_key = FirstKey(f);
  if (first_key.size() > static_cast<size_t>(kMaxKeyLength))
    Fail(220, "Key length " + std::to_string(first_key.size()) + " above " +
                  std::to_string(kMaxKeyLength) + " for index " + name + kBuildTag);
  const int key_length = static_cast<int>(first_key.size());
  f.key_length = static_cast<uint8_t>(key_length);
  const uint32_t node_size = key_length + kIndexHeaderSize;

  // An index that is a link is written through: the work file goes beside the file the
  // link leads to and is renamed over it, so the link stays and the lock covers the file.
  const std::string real = dos::RealName(name);
  const std::string work = IndexWorkFileName(real);
  dos::Handle h = dos::kNoHandle;
  // The index being replaced stays locked until its replacement is in place, so an
  // index that another program holds is refused here and never renamed over.
  HeldFile target(name);
  if (int e = dos::CreateWork(work, h)) {
    if (IsInUseError(e)) Fail(214, NoteFileInUse(name, "Index_On/MakeIndex"));
    Fail(e, "Error creating index file: " + name);
  }
  PartialIndex file(h, work, real, name);

  IndexHeader header;
  header.key_length = f.key_length;
  header.rec_count = RecCount();
  WriteBuildHeader(h, header, node_size, name);

  const int32_t count = RecCount();
  TreeWriter out(h, node_size, name);
  if (count == 0) {
    IndexNode root;
    root.node_no = 1;
    root.key_len = f.key_length;
    out.Put(root);
  } else {
    TablePosition position;
    KeySort sort(key_length, name, count);
    position.Moved();
    RecordScan records(KeyMakerFields(key_maker));
    for (int32_t r = 1; r <= count; ++r) {
      records.Go(r);
      std::string key = TransformKey(f, key_maker());
      if (key.size() != static_cast<size_t>(key_length))
        Fail(216,
             std::string("Incorrect key length returned by user defined key maker") + kBuildTag);
      sort.Append(r, key.data());
    }
    records.Finish();
    sort.Sort();
    TreeBuild build{sort, out, key_length};
    build.Build(count);
    header.first_rec = sort.RecNo(0);
    header.last_rec = sort.RecNo(count - 1);
    position.Restore();
  }
  out.Flush();
  WriteBuildHeader(h, header, node_size, name);
  file.Finish();
}

}  // namespace

std::string IndexWorkFileName(const std::string& index_name) {
  std::string work = index_name;
  const size_t dot = work.find_last_of('.');
  const size_t slash = work.find_last_of("/\\");
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash) ||
      dot + 1 == work.size())
    work += ".~";
  else
    work.back() = '~';
  return work;
}

}  // namespace qv::idx

namespace qv {

void Index_On(const KeyMaker& key_maker, const std::string& options) {
  ClearError();
  idx::Recover([&] { idx::BuildIndex(key_maker, options); });
}

}  // namespace qv
