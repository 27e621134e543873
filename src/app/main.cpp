#include "shell/ui/main.h"

int main(int argc, char** argv) { return vemba::RunApplication(argc, argv); }
