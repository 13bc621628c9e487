// Fuzz target for the memo file reader: the input is a whole memo file. Its header is
// read, memos are read from the first blocks and from a block the input names, and
// each is copied into a work file, as compacting does. Nothing may read outside its
// buffers or fail other than with an error code.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_files.h"
#include "platform/dos_dir.h"
#include "platform/dos_files.h"
#include "table/memo_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qv;
  // Work files in a directory of this process inside the working directory.
  static const std::string dir = qv::fuzz::WorkDir("memo");
  const std::string in = dir + "/input.dbt", out = dir + "/copy.dbt";
  dos::Handle h = dos::kNoHandle, w = dos::kNoHandle;
  if (dos::Create(in, h) != 0) return 0;
  uint32_t written = 0;
  dos::WriteAt(h, 0, data, static_cast<uint32_t>(size), written);
  if (dos::Create(out, w) != 0) {
    dos::Close(h);
    return 0;
  }
  WriteEmptyMemoFile(w);
  MemoHeader hdr;
  ReadMemoHeader(h, hdr);
  int32_t named = size >= 40 ? static_cast<int32_t>(qv::bytes::GetLe32(data + 36)) : 1;
  const int32_t blocks[] = {1, 2, 3, static_cast<int32_t>(hdr.next_free), named, -1, 0};
  for (int32_t b : blocks) {
    MemoRead r;
    ReadMemoText(h, b, 64, r);
    int32_t nb = 0;
    CopyMemoText(h, b, w, nb);
  }
  int32_t block = 0;
  AppendMemoText(h, EncodeMemoText({"fuzz", std::string(300, 'x')}, true), 1, block);
  dos::Close(w);
  dos::Close(h);
  return 0;
}
