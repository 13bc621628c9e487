// Feeds arbitrary terminal input to the key decoder in arbitrary pieces and at
// arbitrary times. Besides crashes and sanitizer reports, it checks that nothing is
// left waiting once the delay has passed (outside a paste) and that every event is
// well formed.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/key_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qv::term::KeyDecoder d;
  int64_t now = 0;
  size_t i = 0;
  while (i < size) {
    // A control byte chooses the length of the next piece and the time that passes.
    uint8_t ctl = data[i++];
    size_t n = ctl & 0x0F;
    if (n > size - i) n = size - i;
    d.Feed(data + i, n, now);
    i += n;
    now += (ctl >> 4) * 7;
    d.Expire(now);
    qv::term::InputEvent ev;
    while (d.Next(ev)) {
      if (ev.kind == qv::term::InputEvent::kMouse && (ev.col < 0 || ev.row < 0 || ev.buttons > 7))
        std::abort();
    }
  }
  now += qv::term::KeyDecoder::kEscDelayMs;
  d.Expire(now);
  if (!d.InPaste() && d.Deadline() >= 0) std::abort();  // a sequence left hanging
  return 0;
}
