#pragma once
// SIGTERM and SIGINT turned into a call on the UI thread, so that the program
// can end as the user would end it (every window saving its state).

#include <functional>

namespace vemba {

// OnTerminate runs from the event loop (never inside the signal handler),
// once per signal received. Installs once; later calls replace the handler.
void InstallTerminateHandler(std::function<void()> OnTerminate);

}  // namespace vemba
