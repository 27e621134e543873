// The program library's entry, which the launcher calls.

#include "app/install.h"
#include "app/program_entry.h"

extern "C" __attribute__((visibility("default"))) int VembaProgramMain(int argc, char** argv,
                                                                       const vemba::TProgramStart* Start) {
  return vemba::RunLaunchedApplication(argc, argv, Start);
}
