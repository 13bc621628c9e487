// The processor's features, asked of the processor once.
#include "platform/cpu_features.h"

namespace qv::cpu {

bool HasAvx2() {
#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
  // The compiler's check reads the processor's identification and whether the
  // system saves the wide registers.
  static const bool has = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return has;
#else
  return false;
#endif
}

}  // namespace qv::cpu
