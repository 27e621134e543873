#pragma once
// Where the program's own libraries and modules are found: beside the
// running program, then where an installation puts them (../lib/vemba32
// from the program's folder), then, for the tests and benchmarks of a build
// tree, the folder the program was built in. Links nothing but the C
// library: the launcher looks up the program library before Qt is loaded.

#include <string>
#include <vector>

namespace vemba {

// The folders in the order they are looked in.
std::vector<std::string> ModuleFolders();

// The path of File in the first of ModuleFolders() that holds it, or "".
std::string FindModule(const std::string& File);

}  // namespace vemba
