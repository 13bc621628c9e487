// The order of an index file for `view`: the records in key order, read from the
// index's own tree without the index engine, so a table of any size and any format
// can be viewed in the order of an index built over it.
//
// Opening reads the nodes once, in pieces, and walks the tree in order from the root:
// what is kept is three numbers a key (12 bytes), never the file. A damaged tree (a
// child outside the file, a node reached twice) is walked as far as it goes and the
// problem is said (Problem); records the index does not hold are then not shown in
// its order, and Goto says so. Keys are read from the file when Find or the Find
// prompt asks for one (a binary search: about 20 reads for a million keys).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/dos_files.h"
#include "tools/tool/view_source.h"

namespace qv::tool {

class IndexOrder : public ViewOrder {
 public:
  IndexOrder() = default;
  ~IndexOrder() override;
  IndexOrder(const IndexOrder&) = delete;
  IndexOrder& operator=(const IndexOrder&) = delete;

  // Opens the index read-only and reads its order; records are numbered 1 to
  // table_records. False with the reason when the file is no index.
  bool Open(const std::string& name, uint64_t table_records, std::string& error);

  uint64_t Count() const override { return order_.size(); }
  uint64_t RecordAt(uint64_t position) const override;
  uint64_t PositionOf(uint64_t record) const override;
  std::string Name() const override { return name_ + " order"; }
  std::string Problem() const override { return problem_; }
  std::string KeyAt(uint64_t position) override;
  bool Find(const std::string& key, uint64_t& position) override;

 private:
  std::string KeyBytes(uint64_t position);

  std::string name_, problem_;
  dos::Handle handle_ = dos::kNoHandle;
  int key_length_ = 0;
  uint32_t node_size_ = 0;
  std::vector<uint32_t> order_;        // node numbers in key order
  std::vector<uint32_t> record_of_;    // by node number
  std::vector<uint32_t> position_of_;  // by record number, 0 when not in the index
};

}  // namespace qv::tool
