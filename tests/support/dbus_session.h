#pragma once
// A private session D-Bus for the DDE tests: one dbus-daemon for the whole
// test program, started on first use before anything connects to the bus,
// and stopped by its process id when the program ends; and DDE services
// run as small Python programs on it, each stopped by its process id.

#include <memory>
#include <string>

class QProcess;

namespace vemba::test {

// Starts the bus (once) and points DBUS_SESSION_BUS_ADDRESS at it; false
// when dbus-daemon is missing or does not come up in time.
bool StartPrivateSessionBus();

class TDdeTestService {
 public:
  // Runs tests/support/dde_service.py for service Name, logging what it is
  // poked to Log; waits (bounded) until its bus name is taken.
  TDdeTestService(const std::string& Name, const std::string& Log);
  ~TDdeTestService();
  TDdeTestService(const TDdeTestService&) = delete;
  TDdeTestService& operator=(const TDdeTestService&) = delete;
  bool Running() const { return FReady; }

 private:
  std::unique_ptr<QProcess> FProcess;
  bool FReady = false;
};

}  // namespace vemba::test
