// A large file read whole without a copy: its pages are mapped while the program holds a read
// lease on it. Opening the file for writing, or truncating it, anywhere in the system first breaks
// the lease: the kernel signals the holder and holds the writer back until the lease is given up.
// The signal handler copies the mapped pages into memory of the program's own at the same
// addresses and only then gives the lease up, so the bytes never change under their readers.

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "LeasedFile.h"

namespace {

// A file smaller than this is simply read: mapping it saves little.
constexpr std::size_t kSmallestMapped = std::size_t{1} << 20;

// The signal that tells of a broken lease.
const int kLeaseSignal = SIGIO;

enum TSlotState : int { kFree, kSettingUp, kMapped, kGivingBack, kCopying, kOwnPages, kReleasing };

struct TLeasedMapping {
  std::atomic<int> State{kFree};
  // The lease was broken while the pages were being given back: whoever gives them back copies them.
  std::atomic<bool> BreakPending{false};
  int Fd = -1;
  char* Address = nullptr;
  std::size_t Length = 0;
};

// Few files are held mapped at a time (the book, a restored copy); a load that finds every slot
// taken reads its file instead.
std::array<TLeasedMapping, 32> Slots;

struct sigaction PreviousAction {};

// Gives the mapping of slot pages of the program's own with the same bytes at the same addresses,
// then gives the lease up. Runs in the signal handler too: system calls and memcpy only.
void CopyIntoOwnPages(TLeasedMapping& slot) {
  void* own = ::mmap(nullptr, slot.Length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (own == MAP_FAILED) return;  // the lease stays until the system breaks it by force
  std::memcpy(own, slot.Address, slot.Length);
  ::mprotect(own, slot.Length, PROT_READ);
  if (::mremap(own, slot.Length, slot.Length, MREMAP_MAYMOVE | MREMAP_FIXED, slot.Address) == MAP_FAILED) {
    ::munmap(own, slot.Length);
    return;
  }
  ::close(slot.Fd);  // gives the lease up
  slot.Fd = -1;
}

void OnLeaseBroken(int signal, siginfo_t* info, void* context) {
  const int savedErrno = errno;
  bool ours = false;
  for (TLeasedMapping& slot : Slots) {
    const int state = slot.State.load();
    if ((state != kMapped && state != kGivingBack) || slot.Fd != info->si_fd) continue;
    ours = true;
    // Set before the copy is tried, so that a give-back that ends meanwhile sees it and copies.
    slot.BreakPending.store(true);
    int expected = kMapped;
    if (!slot.State.compare_exchange_strong(expected, kCopying)) continue;
    CopyIntoOwnPages(slot);
    slot.State.store(kOwnPages);
  }
  errno = savedErrno;
  if (ours) return;
  if ((PreviousAction.sa_flags & SA_SIGINFO) != 0 && PreviousAction.sa_sigaction != nullptr)
    PreviousAction.sa_sigaction(signal, info, context);
  else if (PreviousAction.sa_handler != SIG_DFL && PreviousAction.sa_handler != SIG_IGN &&
           PreviousAction.sa_handler != nullptr)
    PreviousAction.sa_handler(signal);
}

bool InstallHandler() {
  static const bool installed = [] {
    struct sigaction action {};
    action.sa_sigaction = OnLeaseBroken;
    action.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&action.sa_mask);
    return ::sigaction(kLeaseSignal, &action, &PreviousAction) == 0;
  }();
  return installed;
}

TLeasedMapping* ReserveSlot() {
  for (TLeasedMapping& slot : Slots) {
    int expected = kFree;
    if (slot.State.compare_exchange_strong(expected, kSettingUp)) return &slot;
  }
  return nullptr;
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_ino == b.st_ino && a.st_dev == b.st_dev && a.st_size == b.st_size &&
         a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
         a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

int SlotIndex(const TLeasedMapping* slot) {
  return static_cast<int>(slot - Slots.data());
}

}  // namespace

TFileBytes MapUnderLease(int fd, const struct stat& opened) {
  const auto size = static_cast<std::size_t>(opened.st_size);
  if (size < kSmallestMapped || !InstallHandler()) return nullptr;
  TLeasedMapping* slot = ReserveSlot();
  if (!slot) return nullptr;
  void* pages = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
  if (pages == MAP_FAILED) {
    slot->State.store(kFree);
    return nullptr;
  }
  slot->Fd = fd;
  slot->Address = static_cast<char*>(pages);
  slot->Length = size;
  slot->BreakPending.store(false);
  slot->State.store(kMapped);
  struct stat leased {};
  const bool held = ::fcntl(fd, F_SETSIG, kLeaseSignal) == 0 && ::fcntl(fd, F_SETLEASE, F_RDLCK) == 0;
  // Changed between the mapping and the lease: the pages may not be the file any more.
  if (!held || ::fstat(fd, &leased) != 0 || !SameFile(opened, leased)) {
    int expected = kMapped;
    while (!slot->State.compare_exchange_weak(expected, kReleasing)) {
      expected = kMapped;
      ::sched_yield();  // a broken lease is being handled
    }
    if (held) ::fcntl(fd, F_SETLEASE, F_UNLCK);
    ::munmap(pages, size);
    slot->Fd = -1;
    slot->State.store(kFree);
    return nullptr;
  }
  return TFileBytes(static_cast<char*>(pages), TFileBytesDeleter{size, SlotIndex(slot)});
}

void ReleaseLeasedMapping(int index) {
  TLeasedMapping& slot = Slots.at(static_cast<std::size_t>(index));
  for (;;) {
    int state = slot.State.load();
    if (state == kCopying || state == kGivingBack) {
      ::sched_yield();
      continue;
    }
    if (slot.State.compare_exchange_weak(state, kReleasing)) break;
  }
  ::munmap(slot.Address, slot.Length);
  if (slot.Fd >= 0) ::close(slot.Fd);
  slot.Fd = -1;
  slot.Address = nullptr;
  slot.Length = 0;
  slot.State.store(kFree);
}

void GiveBackLeasedPages(int index) {
  TLeasedMapping& slot = Slots.at(static_cast<std::size_t>(index));
  // Only pages that are still the file's: the program's own copy would be lost.
  int expected = kMapped;
  if (!slot.State.compare_exchange_strong(expected, kGivingBack)) return;
  ::madvise(slot.Address, slot.Length, MADV_DONTNEED);
  slot.State.store(kMapped);
  // A lease broken meanwhile was left to this thread: the writer waits until it is copied.
  expected = kMapped;
  if (slot.BreakPending.load() && slot.State.compare_exchange_strong(expected, kCopying)) {
    CopyIntoOwnPages(slot);
    slot.State.store(kOwnPages);
  }
}
