// The guard for read-only views of files (see view_guard.h).
#include "platform/view_guard.h"

#include <signal.h>

#include <atomic>
#include <csetjmp>
#include <cstring>
#include <mutex>

namespace qv::dos {
namespace {

thread_local sigjmp_buf t_view_jump;
thread_local volatile sig_atomic_t t_view_copying = 0;
std::once_flag g_install_once;
struct sigaction g_before {};  // the process's handler from before the guard
std::atomic<BusFaultHook> g_hook{nullptr};
static_assert(std::atomic<BusFaultHook>::is_always_lock_free);

void OnBusFault(int sig, siginfo_t* info, void* context) {
  (void)context;
  if (t_view_copying) {
    t_view_copying = 0;
    siglongjmp(t_view_jump, 1);
  }
  if (BusFaultHook hook = g_hook.load()) hook(sig);
  // A real fault: the handler from before takes it. A fault raised by the hardware comes
  // back when the instruction runs again; one sent with kill(2) has to be raised again.
  ::sigaction(SIGBUS, &g_before, nullptr);
  if (info == nullptr || info->si_code <= 0) ::raise(sig);
}

void Install() {
  struct sigaction sa {};
  sigemptyset(&sa.sa_mask);
  sa.sa_sigaction = OnBusFault;
  // Not blocked while it runs: the jump out of it leaves the signal mask as it was.
  sa.sa_flags = SA_SIGINFO | SA_NODEFER;
  ::sigaction(SIGBUS, &sa, &g_before);
}

}  // namespace

void GuardViews() {
  std::call_once(g_install_once, Install);
}

void SetBusFaultHook(BusFaultHook hook) {
  GuardViews();
  g_hook.store(hook);
}

bool CopyFromView(void* to, const uint8_t* from, uint32_t n) {
  if (sigsetjmp(t_view_jump, 0) != 0) return false;
  t_view_copying = 1;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  std::memcpy(to, from, n);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  t_view_copying = 0;
  return true;
}

}  // namespace qv::dos
