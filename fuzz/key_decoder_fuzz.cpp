// Feeds arbitrary terminal input to the key decoder in arbitrary pieces and at
// arbitrary times. Besides crashes and sanitizer reports, it checks that nothing is
// left waiting once the delay has passed (outside a paste), that every event is well
// formed and that no input gives more events than bytes (what Room relies on).
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/key_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qv::term::KeyDecoder d;
  int64_t now = 0;
  size_t i = 0;
  size_t bytes = 0, events = 0;
  while (i < size) {
    // A control byte chooses the length of the next piece, the time that passes and
    // whether the events are taken (a slow reader leaves them queued and feeds no more
    // than the room left).
    uint8_t ctl = data[i++];
    size_t n = ctl & 0x07;
    if (n > size - i) n = size - i;
    if (n > d.Room()) n = d.Room();
    d.Feed(data + i, n, now);
    i += n;
    bytes += n;
    now += (ctl >> 4) * 7;
    d.Expire(now);
    if (ctl & 0x08) continue;
    qv::term::InputEvent ev;
    while (d.Next(ev)) {
      ++events;
      if (ev.kind == qv::term::InputEvent::kMouse && (ev.col < 0 || ev.row < 0 || ev.buttons > 7))
        std::abort();
    }
  }
  now += qv::term::KeyDecoder::kEscDelayMs;
  d.Expire(now);
  qv::term::InputEvent ev;
  while (d.Next(ev)) ++events;
  if (!d.InPaste() && d.Deadline() >= 0) std::abort();  // a sequence left hanging
  // Room counts on every byte giving at most one event.
  if (events > bytes) std::abort();
  return 0;
}
