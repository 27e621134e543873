#pragma once
// The words of the file server and bio pages: FACCESS, WHEREIS, BIO, BIOVIEW.

#include <string>

namespace vemba {

// Registers the four words with the server's command table.
void RegisterFileServerCommands();

// The file of a bio page named by Word: up to a blank or ".", cut to 8
// characters, ".BIO" appended, in Folder; an existing file whose name
// differs only in case is taken as it is.
std::string BioFileForWord(const std::string& Folder, const std::string& Word);

}  // namespace vemba
