#include "value/mapped_pages.h"

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>

namespace tambrix::value {

namespace mapped_pages_detail {
volatile std::sig_atomic_t lost_mappings = 0;
}  // namespace mapped_pages_detail

namespace {

// A table or two at a time, and the memo files: a fixed set of slots, which the handler reads without a lock.
constexpr int kSlots = 32;

struct Slot {
  std::atomic<std::uintptr_t> base{0};
  std::atomic<std::uint64_t> size{0};
  volatile std::sig_atomic_t lost = 0;
};

Slot slots[kSlots];
struct sigaction previous {};
std::atomic<bool> installed{false};

void PassOn(int signal_number, siginfo_t* info, void* context) {
  if ((previous.sa_flags & SA_SIGINFO) != 0 && previous.sa_sigaction != nullptr) {
    previous.sa_sigaction(signal_number, info, context);
    return;
  }
  if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN && previous.sa_handler != nullptr) {
    previous.sa_handler(signal_number);
    return;
  }
  // The default action, taken when the faulting access runs again.
  signal(signal_number, SIG_DFL);
}

extern "C" void OnBusError(int signal_number, siginfo_t* info, void* context) {
  const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
  for (Slot& slot : slots) {
    const std::uintptr_t base = slot.base.load(std::memory_order_acquire);
    if (base == 0 || address < base || address - base >= slot.size.load(std::memory_order_acquire)) continue;
    const auto page_size = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    void* page = reinterpret_cast<void*>(address & ~(page_size - 1));
    if (mmap(page, page_size, PROT_READ, MAP_FIXED | MAP_PRIVATE | MAP_ANONYMOUS, -1, 0) == MAP_FAILED) break;
    if (slot.lost == 0) {
      slot.lost = 1;
      mapped_pages_detail::lost_mappings = mapped_pages_detail::lost_mappings + 1;
    }
    return;
  }
  PassOn(signal_number, info, context);
}

void Install() {
  if (installed.exchange(true)) return;
  struct sigaction action {};
  action.sa_sigaction = OnBusError;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_SIGINFO;
  sigaction(SIGBUS, &action, &previous);
}

}  // namespace

void WatchMapping(const char* base, std::uint64_t size) {
  Install();
  // Nothing touches the mapping before this returns, so the slot may take its base before its size.
  for (Slot& slot : slots) {
    std::uintptr_t empty = 0;
    if (!slot.base.compare_exchange_strong(empty, reinterpret_cast<std::uintptr_t>(base))) continue;
    slot.size.store(size, std::memory_order_release);
    slot.lost = 0;
    return;
  }
  // More mappings than slots: this one is not watched, and a cut under it ends the program as before.
}

void ForgetMapping(const char* base) {
  for (Slot& slot : slots) {
    if (slot.base.load() != reinterpret_cast<std::uintptr_t>(base)) continue;
    if (slot.lost != 0) mapped_pages_detail::lost_mappings = mapped_pages_detail::lost_mappings - 1;
    slot.lost = 0;
    slot.base.store(0);
    return;
  }
}

namespace mapped_pages_detail {
bool Lost(const char* base) {
  for (const Slot& slot : slots) {
    if (slot.base.load(std::memory_order_acquire) == reinterpret_cast<std::uintptr_t>(base)) return slot.lost != 0;
  }
  return false;
}
}  // namespace mapped_pages_detail

}  // namespace tambrix::value
