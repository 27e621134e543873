#include "app/install.h"

int main(int argc, char** argv) { return vemba::RunApplication(argc, argv); }
