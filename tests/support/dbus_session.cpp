/*
 * Runs a private dbus-daemon and Python helper services on it. The bus is a function-local static,
 * so the first call starts it and later calls only read the stored result. A service brings the
 * bus up before it touches QDBusConnection, because Qt opens its session connection once, from the
 * address in the environment at that moment. Failure shows as a false flag, not an exception.
 */
#include "support/dbus_session.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <cstdlib>

namespace vemba::test {

namespace {

// The bus lives as long as the test program.
struct TPrivateBus {
  QTemporaryDir Dir;
  QProcess Daemon;
  bool Up = false;

  TPrivateBus() {
    const QString program = QStandardPaths::findExecutable("dbus-daemon");
    if (program.isEmpty() || !Dir.isValid()) return;
    const QString socket = Dir.path() + "/bus";
    const QString address = "unix:path=" + socket;
    Daemon.setProcessChannelMode(QProcess::MergedChannels);
    Daemon.start(program, {"--session", "--nofork", "--nopidfile", "--address=" + address});
    if (!Daemon.waitForStarted(5000)) return;
    // A started process may not be listening yet, so the socket file is the sign; 250 polls of 20
    // ms give it about 5 seconds.
    for (int i = 0; i < 250 && !QFileInfo::exists(socket); ++i) QThread::msleep(20);
    if (!QFileInfo::exists(socket)) return;
    // Set only once the socket exists, so a failed start leaves the caller's own bus address in
    // place.
    setenv("DBUS_SESSION_BUS_ADDRESS", address.toLocal8Bit().constData(), 1);
    Up = true;
  }
  ~TPrivateBus() {
    if (Daemon.state() == QProcess::NotRunning) return;
    Daemon.kill();  // by its process id
    Daemon.waitForFinished(3000);
  }
};

TPrivateBus& Bus() {
  static TPrivateBus bus;
  return bus;
}

QString Python() {
  // The system's interpreter carries the D-Bus and GLib bindings.
  if (QFileInfo(QStringLiteral("/usr/bin/python3")).isExecutable()) return QStringLiteral("/usr/bin/python3");
  return QStandardPaths::findExecutable("python3");
}

}  // namespace

bool StartPrivateSessionBus() { return Bus().Up; }

TDdeTestService::TDdeTestService(const std::string& Name, const std::string& Log)
    : FProcess(std::make_unique<QProcess>()) {
  if (!StartPrivateSessionBus()) return;
  FProcess->setProcessChannelMode(QProcess::ForwardedErrorChannel);
  FProcess->start(Python(), {QStringLiteral(VEMBA_TEST_SUPPORT_DIR "/dde_service.py"),
                             QString::fromStdString(Name), QString::fromStdString(Log)});
  if (!FProcess->waitForStarted(5000)) return;
  const QString busName = QString::fromStdString("org.vemba32." + Name);
  QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
  // A null interface skips the loop, and a script that exits early ends it; both leave FReady
  // false.
  for (int i = 0; i < 250 && bus; ++i) {
    if (bus->isServiceRegistered(busName).value()) {
      FReady = true;
      return;
    }
    if (FProcess->state() == QProcess::NotRunning) return;
    QThread::msleep(20);
  }
}

TDdeTestService::~TDdeTestService() {
  if (FProcess->state() == QProcess::NotRunning) return;
  FProcess->kill();  // by its process id
  FProcess->waitForFinished(3000);
}

}  // namespace vemba::test
