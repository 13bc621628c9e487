// Fuzzes the template language and the input loop: a random type, width, decimals,
// country, century setting, picture text and scrolling length, then random typed
// characters, first through the character test, display and store-back rules, then
// through a scripted ReadGets on the headless backend. The variable sits between guard
// bytes that no rule may touch.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "forms/forms.h"
#include "platform/exit.h"
#include "platform/headless.h"
#include "platform/kit_reset.h"
#include "screen/screen_init.h"
#include "table/country.h"
#include "table/errors.h"
#include "table/table_init.h"

namespace {

constexpr uint8_t kGuard = 0xA5;
constexpr size_t kVarBytes = 40;

struct Memory {
  uint8_t before[16];
  alignas(8) uint8_t var[kVarBytes];
  uint8_t after[16];
};

void CheckGuards(const Memory& m) {
  for (uint8_t b : m.before)
    if (b != kGuard) std::abort();
  for (uint8_t b : m.after)
    if (b != kGuard) std::abort();
}

const int kCountries[] = {1, 2, 7, 33, 34, 39, 44, 49};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 5) return 0;
  qv::KitReset();
  qv::headless::Install();
  qv::UseThrowingTerminator();
  qv::InitTableKit();
  qv::InitScreen();
  qv::InitForms();
  qv::FatalErrorsOff();
  qv::SetRangeMessage(false);

  uint8_t type = static_cast<uint8_t>(data[0] % 14 + 1);
  int width = data[1];
  int decimals = data[2] % 20;
  qv::CountrySettings cs = qv::CountryFor(kCountries[data[3] % 8]);
  if (data[3] & 0x80) cs.date_format = 1;
  qv::SetCountry(cs);
  if (data[3] & 0x40) qv::CenturyOn();
  size_t pic_len = std::min<size_t>(data[4], size - 5);
  std::string picture(reinterpret_cast<const char*>(data + 5), pic_len);
  std::string keys(reinterpret_cast<const char*>(data + 5 + pic_len), size - 5 - pic_len);

  Memory m;
  std::memset(m.before, kGuard, sizeof m.before);
  std::memset(m.after, kGuard, sizeof m.after);
  std::memset(m.var, ' ', sizeof m.var);
  size_t var_size = qv::IsTextType(type) ? kVarBytes : qv::FixedVarSize(type);
  if (qv::IsTextType(type)) m.var[0] = static_cast<uint8_t>(data[1] % kVarBytes);
  qv::GetVar var(m.var, var_size);

  qv::SayGet(1, 2, "F:", var, type, width, decimals);
  if (!picture.empty()) qv::PICTURE(picture);
  // Some fields scroll: they edit more characters than they show.
  if (data[2] & 0x40) qv::SetScroll(width + data[4]);
  qv::GetEntry* g = qv::LastGet();
  if (g == nullptr) return 0;

  // The pure rules.
  std::string edit = qv::EditText(*g);
  if (static_cast<int>(edit.size()) != g->EditWidth()) std::abort();
  if (qv::DisplayText(*g).size() != g->width) std::abort();
  for (size_t i = 0; i < keys.size(); ++i) {
    int pos = static_cast<int>(i % edit.size());
    int c = qv::CharTest(*g, pos, static_cast<uint8_t>(keys[i]));
    if (c >= 0) edit[static_cast<size_t>(pos)] = static_cast<char>(c);
  }
  std::string d = edit;
  qv::DateCheck(d);
  std::string t = edit;
  qv::TimeCheck(t, (data[2] & 1) != 0);
  qv::DateValue(edit);
  int choice = data[2] % 5;
  qv::NextChoice(g->tmpl, edit, choice, (data[2] & 2) != 0, g->EditWidth());
  qv::StoreBack(*g, edit);
  CheckGuards(m);

  // The input loop over the same field, ended by Ctrl-Q if the keys do not end it.
  for (char k : keys) qv::headless::PushKey(static_cast<uint8_t>(k));
  qv::headless::PushKey(17);
  try {
    qv::ReadGets();
  } catch (const qv::headless::InputExhausted&) {
  } catch (const qv::ProgramEnded&) {
  }
  CheckGuards(m);
  qv::ClearGets();
  return 0;
}
