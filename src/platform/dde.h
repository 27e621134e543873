#pragma once
// The DDE client: a conversation with a service is a call on the session
// D-Bus. Service S is the bus name "org.vemba32." + S (characters a bus
// name cannot hold become "_"), with one object "/" whose interface of the
// same name has a method per transaction: Request(topic, item) -> text,
// Poke(topic, item, data) and Execute(topic, command). Texts are bytes here
// and UTF-8 on the bus (bytes that are no UTF-8 are read as Windows-1252).
//
// A service that is not on the bus, refuses, or does not answer within the
// time-out gives the system's "nothing": the calls return false. The calls
// block without pumping messages, as a synchronous DDE transaction does, so
// no window can go while one is under way.
//
// The bus itself is reached by the platform's desktop half
// (platform/ui/dde_bus.h), installed with the other desktop services;
// until then no service answers.

#include <string>

namespace vemba {

constexpr int DdeDefaultTimeoutMs = 3000;

// The bus name of a DDE service ("VEMBA" -> "org.vemba32.VEMBA").
std::string DdeBusName(const std::string& Service);

// The item's value of the service's topic; false for nothing.
bool DdeRequest(const std::string& Service, const std::string& Topic, const std::string& Item,
                std::string& Value, int TimeoutMs = DdeDefaultTimeoutMs);
// Pokes Data to the item; false when the service did not take it.
bool DdePoke(const std::string& Service, const std::string& Topic, const std::string& Item,
             const std::string& Data, int TimeoutMs = DdeDefaultTimeoutMs);
// Has the service's topic carry out Command; false when it did not.
bool DdeExecute(const std::string& Service, const std::string& Topic, const std::string& Command,
                int TimeoutMs = DdeDefaultTimeoutMs);

// Whether a conversation with the service's topic opens: the service is
// there to answer.
bool DdeConnect(const std::string& Service, const std::string& Topic, int TimeoutMs = DdeDefaultTimeoutMs);

// A service of this process. Transactions to its name (case ignored) are
// answered here, ahead of any transport; the defaults refuse.
class TDdeService {
 public:
  virtual ~TDdeService() = default;
  virtual bool Request(const std::string& Topic, const std::string& Item, std::string& Value) {
    return (void)Topic, (void)Item, (void)Value, false;
  }
  virtual bool Poke(const std::string& Topic, const std::string& Item, const std::string& Data) {
    return (void)Topic, (void)Item, (void)Data, false;
  }
  virtual bool Execute(const std::string& Topic, const std::string& Command) {
    return (void)Topic, (void)Command, false;
  }
};
// Null removes the service of that name.
void RegisterDdeService(const std::string& Service, TDdeService* Handler);

// What carries the transactions.
class TDdeTransport {
 public:
  virtual ~TDdeTransport() = default;
  // The service answers: by default a conversation is taken to open, and
  // the first transaction tells.
  virtual bool Connect(const std::string& Service, const std::string& Topic, int TimeoutMs) {
    return (void)Service, (void)Topic, (void)TimeoutMs, true;
  }
  virtual bool Request(const std::string& Service, const std::string& Topic, const std::string& Item,
                       std::string& Value, int TimeoutMs) = 0;
  virtual bool Poke(const std::string& Service, const std::string& Topic, const std::string& Item,
                    const std::string& Data, int TimeoutMs) = 0;
  virtual bool Execute(const std::string& Service, const std::string& Topic, const std::string& Command,
                       int TimeoutMs) = 0;
};
// Null: no transport, nothing answers.
void SetDdeTransport(TDdeTransport* Transport);

}  // namespace vemba
