// Fuzzes the screen kit's text grammar and drawing: a message and a keys text for
// MessageBox (lines, keywords, colour codes, buttons, modes, key lists) with a few
// scripted keys and clicks, a box with random corners and flags, a menu over random
// cells, and the number helpers on the same bytes. After each call the window, colour
// and mouse stacks must be back where they were.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/exit.h"
#include "platform/headless.h"
#include "platform/kit_reset.h"
#include "platform/pc.h"
#include "screen/input_events.h"
#include "screen/menu.h"
#include "screen/message_box.h"
#include "screen/screen_init.h"
#include "screen/screen_output.h"
#include "screen/text_helpers.h"
#include "screen/window_stack.h"
#include "table/errors.h"
#include "table/table_init.h"

namespace {

void Balanced() {
  if (qv::WindowDepth() != qv::MessagesOpen() || qv::ColorStackDepth() != 0 ||
      qv::MouseStackDepth() != 0)
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qv;
  if (size < 6) return 0;
  KitReset();
  headless::Install({25 + data[0] % 4 * 6, (data[0] & 0x10) != 0, (data[0] & 0x20) != 0});
  UseThrowingTerminator();
  InitTableKit();
  InitScreen();
  FatalErrorsOff();

  std::string all(reinterpret_cast<const char*>(data + 6), size - 6);
  size_t split = all.find('\xFF');
  std::string message = all.substr(0, split);
  std::string keys = split == std::string::npos ? std::string() : all.substr(split + 1);

  // A short script: a few keys and a click from the input, then Esc, Enter and the first
  // character of a key list, which end every kind of box.
  for (int i = 1; i < 4; ++i) headless::PushKey(data[i], data[i] & 0x7F);
  headless::PushClick(data[4] % 80 + 1, data[5] % 25 + 1, data[5] & 1);
  headless::PushKey(27);
  headless::PushKey(13);
  if (!keys.empty()) headless::PushKey(static_cast<uint8_t>(keys[0]));  // a listed key
  // A wait whose script ran out ends by an exception in the middle of the box; only a
  // box that returned must have put its stacks back.
  bool returned = false;
  try {
    SetMessageBox(data[1] % 3 == 0 ? 255 : data[1] % 30, data[2], message.substr(0, 20));
    MessageBox(message, keys);
    returned = true;
  } catch (const headless::InputExhausted&) {
  } catch (const ProgramEnded&) {
  }
  if (!returned) {
    KitReset();
    return 0;
  }
  Balanced();
  while (MessagesOpen() > 0) CloseMessage();

  int x1 = static_cast<int8_t>(data[1]), y1 = static_cast<int8_t>(data[2]);
  DrawBox(x1, y1, x1 + data[3], y1 + data[4] % 40, data[5], message.substr(0, 90));
  WriteAt(x1, y1, message);
  ColorAt(x1, y1, data[3] * 4, data[4], data[5]);

  headless::PushKey(data[3]);
  headless::PushKey(27);
  try {
    MenuChoice(1 + data[1] % 80, 1 + data[2] % 25, 1 + data[3] % 80, 1 + data[4] % 25, 0, 7);
    Balanced();
  } catch (const headless::InputExhausted&) {
  } catch (const ProgramEnded&) {
  }

  StrToInt(all);
  StrToReal(all);
  StrToLong(all);
  RealToStr(StrToReal(all), data[1], data[2] % 30);
  NthPos(static_cast<int8_t>(data[3]), message.substr(0, 3), keys);
  Occurs(message.substr(0, 2), keys);
  KitReset();
  return 0;
}
