/*
 * Carries DDE transactions over the session D-Bus in both directions. Outgoing calls go from the
 * installed transport through Transact, which sends one blocking method call and hands back the
 * reply's arguments. Incoming calls reach a TBusService, which checks the member name and argument
 * types, asks its TDdeServiceHandler and sends a reply or an error. Offered services live in one
 * static map from StartDdeService to StopDdeService; the handler is held by reference, so it must
 * outlive that span.
 */
#include "platform/ui/dde_bus.h"

#include "platform/dde.h"
#include "platform/text.h"

#include <QDBusArgument>
#include <QDBusError>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVirtualObject>
#include <QDir>
#include <QFileInfo>
#include <QVariant>

#include <map>
#include <memory>

namespace vemba {

namespace {

// A D-Bus string must be UTF-8, so other bytes go through the Windows-1252 fallback: a lone 0xE9
// is sent as U+00E9.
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
  // An error reply and a time-out both end here, with Reply left as the caller passed it.
  if (answer.type() != QDBusMessage::ReplyMessage) return false;
  Reply = answer.arguments();
  return true;
}

class TSessionBusDde final : public TDdeTransport {
 public:
  bool Connect(const std::string& Service, const std::string&, int) override {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface()) return false;
    // Only the presence of the bus name is asked for; no message goes to the service, so the topic
    // and the time-out are not used. A failed lookup yields false.
    return bus.interface()->isServiceRegistered(QString::fromStdString(DdeBusName(Service))).value();
  }
  bool Request(const std::string& Service, const std::string& Topic, const std::string& Item,
               std::string& Value, int TimeoutMs) override {
    QVariantList reply;
    if (!Transact(Service, "Request", {BusText(Topic), BusText(Item)}, TimeoutMs, reply)) return false;
    // Checked before toString, which would turn a number into text as well; Value is written only
    // once the reply has passed.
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

// The session bus is there to be reached: its address is set, or the
// user's runtime folder holds its socket. Asking for it otherwise could
// start a bus of its own.
bool SessionBusAvailable() {
  if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) return true;
  // Either sign is enough. With XDG_RUNTIME_DIR at /run/user/1000 the file looked for is
  // /run/user/1000/bus.
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  return !runtime.isEmpty() && QFileInfo::exists(QDir(runtime).filePath("bus"));
}

using TTopicPair = std::pair<QString, QString>;

// %1 becomes the interface name in introspect. Calls are dispatched by handleMessage, not from
// this text, so a method changed in one place must be changed in the other.
const char* IntrospectionXml = R"xml(<interface name="%1">
  <method name="Connect"><arg name="topic" type="s" direction="in"/></method>
  <method name="WildConnect"><arg name="service" type="s" direction="in"/><arg name="topic" type="s" direction="in"/><arg name="pairs" type="a(ss)" direction="out"/></method>
  <method name="Request"><arg name="topic" type="s" direction="in"/><arg name="item" type="s" direction="in"/><arg name="data" type="s" direction="out"/></method>
  <method name="Poke"><arg name="topic" type="s" direction="in"/><arg name="item" type="s" direction="in"/><arg name="data" type="s" direction="in"/></method>
  <method name="Execute"><arg name="topic" type="s" direction="in"/><arg name="command" type="s" direction="in"/></method>
  <method name="AdviseStart"><arg name="topic" type="s" direction="in"/><arg name="item" type="s" direction="in"/></method>
  <method name="AdviseStop"><arg name="topic" type="s" direction="in"/><arg name="item" type="s" direction="in"/></method>
  <signal name="Advise"><arg name="topic" type="s"/><arg name="item" type="s"/><arg name="data" type="s"/></signal>
</interface>
)xml";

// One offered service: the object "/" on the bus, its methods handed to
// the handler.
class TBusService final : public QDBusVirtualObject {
 public:
  TBusService(QString Name, TDdeServiceHandler& Handler) : FName(std::move(Name)), FHandler(Handler) {}

  QString introspect(const QString& Path) const override {
    (void)Path;
    return QString::fromLatin1(IntrospectionXml).arg(FName);
  }

  // Returning true tells QtDBus that the message has been dealt with; false marks it as unhandled.
  bool handleMessage(const QDBusMessage& Message, const QDBusConnection& Bus) override {
    if (Message.type() != QDBusMessage::MethodCallMessage) return false;
    // A D-Bus call may leave its interface out, so an empty one is accepted.
    if (!Message.interface().isEmpty() && Message.interface() != FName) return false;
    const QVariantList args = Message.arguments();
    auto text = [&args](int I) { return I < args.size() ? args[I].toString().toStdString() : std::string(); };
    // Demands exactly Count arguments, all strings. A mismatch falls through to the last branch:
    // Poke with two arguments gets UnknownMethod, and the handler is not called.
    auto expect = [&](int Count) {
      if (args.size() != Count) return false;
      for (const QVariant& a : args)
        if (a.typeId() != QMetaType::QString) return false;
      return true;
    };
    const QString member = Message.member();
    bool done = false;
    QVariantList reply;
    if (member == "Connect" && expect(1)) {
      done = FHandler.Connect(text(0));
    } else if (member == "WildConnect" && expect(2)) {
      // Finding no pairs still counts as success: the caller gets an empty list, not an error.
      QList<TTopicPair> pairs;
      for (const auto& [service, topic] : FHandler.WildConnect(text(0), text(1)))
        pairs.append({BusText(service), BusText(topic)});
      reply << QVariant::fromValue(pairs);
      done = true;
    } else if (member == "Request" && expect(2)) {
      std::string data;
      // If this gives false, the text put in reply below is dropped, because the error branch does
      // not use it.
      done = FHandler.Request(text(0), text(1), data);
      reply << BusText(data);
    } else if (member == "Poke" && expect(3)) {
      done = FHandler.Poke(text(0), text(1), text(2));
    } else if (member == "Execute" && expect(2)) {
      done = FHandler.Execute(text(0), text(1));
    } else if (member == "AdviseStart" && expect(2)) {
      done = FHandler.AdviseStart(text(0), text(1));
    } else if (member == "AdviseStop" && expect(2)) {
      done = FHandler.AdviseStop(text(0), text(1));
    } else {
      Bus.send(Message.createErrorReply(QDBusError::UnknownMethod, "No such transaction: " + member));
      return true;
    }
    if (done)
      Bus.send(Message.createReply(reply));
    else
      Bus.send(Message.createErrorReply("org.vemba32.DDE.NoData", "The transaction gave nothing"));
    return true;
  }

 private:
  QString FName;
  TDdeServiceHandler& FHandler;
};

// Owns the bus objects by service name. QtDBus gets only a plain pointer, so an entry must come
// off the bus before it is erased.
std::map<std::string, std::unique_ptr<TBusService>>& Services() {
  static std::map<std::string, std::unique_ptr<TBusService>> services;
  return services;
}

}  // namespace

TDdeServiceStart StartDdeService(const std::string& Service, TDdeServiceHandler& Handler) {
  if (!SessionBusAvailable()) return TDdeServiceStart::NoBus;
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return TDdeServiceStart::NoBus;
  // A service started again gives up its old object and name first, since an occupied path cannot
  // be registered twice.
  StopDdeService(Service);
  // QtDBus must know these types before handleMessage can send the WildConnect pairs as a(ss).
  qDBusRegisterMetaType<TTopicPair>();
  qDBusRegisterMetaType<QList<TTopicPair>>();
  const QString name = QString::fromStdString(DdeBusName(Service));
  auto object = std::make_unique<TBusService>(name, Handler);
  // The object goes up before the name, so a client that sees the name already finds something to
  // answer it.
  if (!bus.registerVirtualObject("/", object.get(), QDBusConnection::SingleNode))
    return TDdeServiceStart::NameRefused;
  // Another process holding the name keeps it: no queueing, no take-over.
  const auto taken = bus.interface()->registerService(name, QDBusConnectionInterface::DontQueueService,
                                                      QDBusConnectionInterface::DontAllowReplacement);
  if (!taken.isValid() || taken.value() != QDBusConnectionInterface::ServiceRegistered) {
    bus.unregisterObject("/");
    return TDdeServiceStart::NameRefused;
  }
  Services()[Service] = std::move(object);
  return TDdeServiceStart::Started;
}

void StopDdeService(const std::string& Service) {
  auto it = Services().find(Service);
  if (it == Services().end()) return;
  QDBusConnection bus = QDBusConnection::sessionBus();
  bus.unregisterService(QString::fromStdString(DdeBusName(Service)));
  bus.unregisterObject("/");
  Services().erase(it);
}

void InstallSessionBusDde() {
  // The transport is static because SetDdeTransport is given its address; repeated calls pass the
  // same object.
  static TSessionBusDde transport;
  SetDdeTransport(&transport);
}

}  // namespace vemba
