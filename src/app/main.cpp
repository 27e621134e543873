/*
 * Runs the launcher for the one program library and returns its exit code.
 */
#include "app/program_entry.h"

int main(int argc, char** argv) { return vemba::LaunchProgram(argc, argv, vemba::ProgramLibrary); }
