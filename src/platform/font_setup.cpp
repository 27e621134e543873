#include "platform/font_setup.h"

#include <dlfcn.h>
#include <sched.h>

namespace vemba {
namespace {

// A thread just started often shares the processor of the thread that
// started it until the scheduler balances the load, milliseconds later: the
// two would take turns. Moved once to another processor it runs beside the
// start; its processors are then all of them again.
void LeaveProcessor(int Cpu) {
  cpu_set_t all;
  if (Cpu < 0 || sched_getcpu() != Cpu || sched_getaffinity(0, sizeof all, &all) != 0 || CPU_COUNT(&all) < 2)
    return;
  cpu_set_t others = all;
  CPU_CLR(Cpu, &others);
  if (CPU_COUNT(&others) > 0 && sched_setaffinity(0, sizeof others, &others) == 0)
    sched_setaffinity(0, sizeof all, &all);
}

TFontSetup* Current = nullptr;

}  // namespace

TFontSetup::TFontSetup() : TFontSetup(reinterpret_cast<TInit>(dlsym(RTLD_DEFAULT, "FcInit"))) {}

// fontconfig's initialisation is thread-safe, and Qt's own call then finds
// the configuration in place.
TFontSetup::TFontSetup(TInit Init) {
  if (Init)
    FThread = std::thread([Init, starter = sched_getcpu()] {
      LeaveProcessor(starter);
      Init();
    });
  Current = this;
}

TFontSetup::TFontSetup(TJoin Join) : FJoin(Join) { Current = this; }

TFontSetup::~TFontSetup() {
  Wait();
  if (Current == this) Current = nullptr;
}

void TFontSetup::Wait() {
  std::call_once(FWaited, [this] {
    if (FThread.joinable()) FThread.join();
    if (FJoin) FJoin();
  });
}

void WaitForFontSetup() {
  if (Current) Current->Wait();
}

}  // namespace vemba
