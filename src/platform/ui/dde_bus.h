#pragma once
// DDE over the session D-Bus (QtDBus): the client's transport, and the
// services this program offers. A service S is the bus name
// "org.vemba32." + S with one object "/" whose interface of the same name
// has a method per transaction on topic and item texts:
//   Connect(topic)                    accepted or an error
//   WildConnect(service, topic) -> a(ss)  the service/topic pairs offered
//   Request(topic, item) -> s          the data, or an error for nothing
//   Poke(topic, item, data)            acknowledged, or an error
//   Execute(topic, command)            acknowledged, or an error
//   AdviseStart(topic, item), AdviseStop(topic, item)
// and the signal Advise(topic, item, data) for advise links.

#include <string>
#include <utility>
#include <vector>

namespace vemba {

// Makes the DDE calls of platform/dde.h go over the session bus.
void InstallSessionBusDde();

// What answers the transactions of a service; every call comes on the
// user-interface thread from the message loop and may pump messages.
class TDdeServiceHandler {
 public:
  virtual ~TDdeServiceHandler() = default;
  virtual bool Connect(const std::string& Topic) = 0;
  virtual std::vector<std::pair<std::string, std::string>> WildConnect(const std::string& Service,
                                                                       const std::string& Topic) = 0;
  // False for "nothing".
  virtual bool Request(const std::string& Topic, const std::string& Item, std::string& Data) = 0;
  virtual bool Poke(const std::string& Topic, const std::string& Item, const std::string& Data) = 0;
  virtual bool Execute(const std::string& Topic, const std::string& Command) {
    (void)Topic;
    (void)Command;
    return false;
  }
  virtual bool AdviseStart(const std::string& Topic, const std::string& Item) = 0;
  virtual bool AdviseStop(const std::string& Topic, const std::string& Item) = 0;
};

enum class TDdeServiceStart { Started, NoBus, NameRefused };

// Offers Service on the session bus until StopDdeService. NoBus when there
// is no session bus to reach (nothing is offered); NameRefused when the bus
// name could not be taken.
TDdeServiceStart StartDdeService(const std::string& Service, TDdeServiceHandler& Handler);
void StopDdeService(const std::string& Service);

}  // namespace vemba
