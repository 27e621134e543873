// bench_startup_window's side "ours": vemba32's launcher, loading the
// program library with the bench's watch (bench_startup_program).

#include "app/program_entry.h"

int main(int argc, char** argv) { return vemba::LaunchProgram(argc, argv, "libbench_startup_program.so"); }
