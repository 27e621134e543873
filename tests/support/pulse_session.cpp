/*
 * Gives media tests a private PulseAudio daemon and small WAV files. The daemon lives in one
 * static object: its constructor starts the process, waits until it answers and only then sets
 * PULSE_SERVER for this program, so the call must come before any sound device is opened. The WAV
 * helpers are independent of it; one runs espeak-ng and checks the file it wrote, another
 * assembles a silent file byte by byte.
 */
#include "support/pulse_session.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace vemba::test {

namespace {

struct TPrivatePulse {
  QTemporaryDir Dir;
  QProcess Daemon;
  bool Up = false;

  bool Answers(const QString& Server) {
    const QString pactl = QStandardPaths::findExecutable("pactl");
    // Without pactl, the existence of the socket file has to do as the answer.
    if (pactl.isEmpty()) return QFileInfo::exists(Dir.path() + "/native");
    QProcess info;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("PULSE_SERVER", Server);
    info.setProcessEnvironment(env);
    info.start(pactl, {"info"});
    return info.waitForFinished(3000) && info.exitStatus() == QProcess::NormalExit && info.exitCode() == 0;
  }

  TPrivatePulse() {
    const QString program = QStandardPaths::findExecutable("pulseaudio");
    if (program.isEmpty() || !Dir.isValid()) return;
    const QString socket = Dir.path() + "/native";
    const QString server = "unix:" + socket;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", Dir.path());
    env.insert("XDG_RUNTIME_DIR", Dir.path());
    // An inherited PULSE_SERVER would name some other server, so the daemon does not get it.
    env.remove("PULSE_SERVER");
    Daemon.setProcessEnvironment(env);
    Daemon.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // -n skips the default startup script, so just the two modules below are loaded.
    // --daemonize=no keeps the daemon our direct child, which state() and terminate() rely on, and
    // an idle time of -1 stops it from leaving between tests.
    Daemon.start(program,
                 {"-n", "--daemonize=no", "--use-pid-file=no", "--exit-idle-time=-1", "--log-level=error",
                  "--load=module-native-protocol-unix auth-anonymous=1 socket=" + socket,
                  "--load=module-null-sink sink_name=null"});
    if (!Daemon.waitForStarted(5000)) return;
    // The sleeps add up to 5 seconds at most (100 times 50 ms), and a daemon that dies ends the
    // wait early.
    for (int i = 0; i < 100 && Daemon.state() == QProcess::Running; ++i) {
      if (QFileInfo::exists(socket) && Answers(server)) {
        setenv("PULSE_SERVER", server.toLocal8Bit().constData(), 1);
        Up = true;
        return;
      }
      QThread::msleep(50);
    }
  }
  ~TPrivatePulse() {
    if (Daemon.state() == QProcess::NotRunning) return;
    Daemon.terminate();  // by its process id
    if (!Daemon.waitForFinished(3000)) {
      Daemon.kill();
      Daemon.waitForFinished(3000);
    }
  }
};

// Built on the first call and destroyed at program exit; a failed start is remembered, not tried
// again.
TPrivatePulse& Pulse() {
  static TPrivatePulse pulse;
  return pulse;
}

// Lowest byte first, as RIFF wants: 8000 in 4 bytes becomes 40 1F 00 00.
void PutLe(QByteArray& Out, uint32_t Value, int Bytes) {
  for (int i = 0; i < Bytes; ++i) Out.append(char((Value >> (8 * i)) & 0xFF));
}

}  // namespace

bool StartPrivatePulseAudio() { return Pulse().Up; }

bool SpeakToWav(const std::string& Text, const std::string& Path) {
  const QString program = QStandardPaths::findExecutable("espeak-ng");
  if (program.isEmpty()) return false;
  QProcess speak;
  speak.start(program, {"--stdin", "-w", QString::fromStdString(Path)});
  if (!speak.waitForStarted(5000)) return false;
  speak.write(QByteArray::fromStdString(Text + "\n"));
  // End of input tells espeak-ng that the text is complete.
  speak.closeWriteChannel();
  return speak.waitForFinished(10000) && speak.exitCode() == 0 && IsSpeechWav(Path);
}

bool IsSpeechWav(const std::string& Path) {
  QFile file(QString::fromStdString(Path));
  if (!file.open(QIODevice::ReadOnly)) return false;
  const QByteArray bytes = file.readAll();
  if (bytes.size() <= 44 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "WAVE") return false;
  // Something other than silence follows the header.
  for (qsizetype i = 44; i < bytes.size(); ++i)
    if (bytes[i] != 0) return true;
  return false;
}

bool WriteSilentWav(const std::string& Path, int Milliseconds) {
  // At one byte per sample, 500 ms gives 4000 bytes.
  const uint32_t rate = 8000, data = rate * uint32_t(Milliseconds) / 1000;
  QByteArray out("RIFF");
  // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36, plus the data.
  PutLe(out, 36 + data, 4);
  out.append("WAVEfmt ");
  PutLe(out, 16, 4);
  PutLe(out, 1, 2);     // PCM
  PutLe(out, 1, 2);     // mono
  PutLe(out, rate, 4);  // samples per second
  PutLe(out, rate, 4);  // bytes per second
  PutLe(out, 1, 2);     // block align
  PutLe(out, 8, 2);     // bits per sample
  out.append("data");
  PutLe(out, data, 4);
  // 8-bit PCM is unsigned, so silence is the midpoint 0x80, not 0.
  out.append(QByteArray(qsizetype(data), char(0x80)));
  QFile file(QString::fromStdString(Path));
  return file.open(QIODevice::WriteOnly) && file.write(out) == out.size();
}

}  // namespace vemba::test
