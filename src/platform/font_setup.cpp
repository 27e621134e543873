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

// fontconfig is taken from the process, where Qt's font database has
// brought it: without it (another font back end) there is nothing to read
// ahead. Its initialisation is thread-safe, and Qt's own call then finds the
// configuration in place.
TFontSetup::TFontSetup() {
  using TFcInit = int (*)();
  auto init = reinterpret_cast<TFcInit>(dlsym(RTLD_DEFAULT, "FcInit"));
  if (init)
    FThread = std::thread([init, starter = sched_getcpu()] {
      LeaveProcessor(starter);
      init();
    });
  Current = this;
}

TFontSetup::~TFontSetup() {
  Wait();
  if (Current == this) Current = nullptr;
}

void WaitForFontSetup() {
  if (Current) Current->Wait();
}

}  // namespace vemba
