// The program library of bench_startup_window's side "ours": the program as
// libvemba32_program.so is, with the bench's watch for the shown window
// installed as the application is made.

#include "app/install.h"
#include "app/program_entry.h"
#include "shown_watch.h"

extern "C" __attribute__((visibility("default"))) int VembaProgramMain(int argc, char** argv,
                                                                       const vemba::TProgramStart* Start) {
  qAddPreRoutine(bench::WatchForShownMainWindow);
  return vemba::RunLaunchedApplication(argc, argv, Start);
}
