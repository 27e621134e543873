#include "platform/ui/dde_bus.h"

#include "platform/dde.h"
#include "platform/text.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QVariant>

namespace vemba {

namespace {

QString BusText(const std::string& Bytes) { return DisplayText(Bytes); }

// One transaction: a method call that blocks (without pumping) until the
// reply, an error or the time-out; the reply's arguments, or nothing.
bool Transact(const std::string& Service, const char* Method, const QVariantList& Arguments, int TimeoutMs,
              QVariantList& Reply) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return false;
  const QString name = QString::fromStdString(DdeBusName(Service));
  QDBusMessage call = QDBusMessage::createMethodCall(name, "/", name, Method);
  call.setArguments(Arguments);
  const QDBusMessage answer = bus.call(call, QDBus::Block, TimeoutMs > 0 ? TimeoutMs : DdeDefaultTimeoutMs);
  if (answer.type() != QDBusMessage::ReplyMessage) return false;
  Reply = answer.arguments();
  return true;
}

class TSessionBusDde final : public TDdeTransport {
 public:
  bool Connect(const std::string& Service, const std::string&, int) override {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface()) return false;
    return bus.interface()->isServiceRegistered(QString::fromStdString(DdeBusName(Service))).value();
  }
  bool Request(const std::string& Service, const std::string& Topic, const std::string& Item,
               std::string& Value, int TimeoutMs) override {
    QVariantList reply;
    if (!Transact(Service, "Request", {BusText(Topic), BusText(Item)}, TimeoutMs, reply)) return false;
    if (reply.isEmpty() || reply[0].typeId() != QMetaType::QString) return false;
    Value = reply[0].toString().toStdString();
    return true;
  }
  bool Poke(const std::string& Service, const std::string& Topic, const std::string& Item,
            const std::string& Data, int TimeoutMs) override {
    QVariantList reply;
    return Transact(Service, "Poke", {BusText(Topic), BusText(Item), BusText(Data)}, TimeoutMs, reply);
  }
  bool Execute(const std::string& Service, const std::string& Topic, const std::string& Command,
               int TimeoutMs) override {
    QVariantList reply;
    return Transact(Service, "Execute", {BusText(Topic), BusText(Command)}, TimeoutMs, reply);
  }
};

}  // namespace

void InstallSessionBusDde() {
  static TSessionBusDde transport;
  SetDdeTransport(&transport);
}

}  // namespace vemba
