#include "platform/dde.h"

#include "platform/text.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QVariant>

#include <cctype>

namespace vemba {

namespace {

constexpr const char* BusPrefix = "org.vemba32.";

QString BusText(const std::string& Bytes) { return DisplayText(Bytes); }

// One transaction: a method call that blocks (without pumping) until the
// reply, an error or the time-out. The reply's arguments, or nothing.
bool Transact(const std::string& Service, const char* Method, const QVariantList& Arguments, int TimeoutMs,
              QVariantList& Reply) {
  if (Service.empty()) return false;
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return false;
  const QString name = QString::fromStdString(DdeBusName(Service));
  QDBusMessage call = QDBusMessage::createMethodCall(name, "/", name, Method);
  call.setArguments(Arguments);
  QDBusMessage answer = bus.call(call, QDBus::Block, TimeoutMs > 0 ? TimeoutMs : DdeDefaultTimeoutMs);
  if (answer.type() != QDBusMessage::ReplyMessage) return false;
  Reply = answer.arguments();
  return true;
}

}  // namespace

std::string DdeBusName(const std::string& Service) {
  // A bus name element holds only [A-Za-z0-9_-] and does not begin with a
  // digit; every element is at most 255 characters.
  std::string element = Service.substr(0, 200);
  for (char& c : element) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (!(std::isalnum(u) && u < 0x80) && c != '_' && c != '-') c = '_';
  }
  if (element.empty() || (element[0] >= '0' && element[0] <= '9')) element.insert(0, "_");
  return BusPrefix + element;
}

bool DdeRequest(const std::string& Service, const std::string& Topic, const std::string& Item,
                std::string& Value, int TimeoutMs) {
  QVariantList reply;
  if (!Transact(Service, "Request", {BusText(Topic), BusText(Item)}, TimeoutMs, reply)) return false;
  if (reply.isEmpty() || reply[0].typeId() != QMetaType::QString) return false;
  Value = reply[0].toString().toStdString();
  return true;
}

bool DdePoke(const std::string& Service, const std::string& Topic, const std::string& Item,
             const std::string& Data, int TimeoutMs) {
  QVariantList reply;
  return Transact(Service, "Poke", {BusText(Topic), BusText(Item), BusText(Data)}, TimeoutMs, reply);
}

bool DdeExecute(const std::string& Service, const std::string& Topic, const std::string& Command,
                int TimeoutMs) {
  QVariantList reply;
  return Transact(Service, "Execute", {BusText(Topic), BusText(Command)}, TimeoutMs, reply);
}

}  // namespace vemba
