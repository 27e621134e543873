#pragma once
// What the connection fuzz targets share: the application object, a server
// window over a scripted connection (no socket, no peer) taken as far as a
// real connection takes it, and the one-line rule checked on every byte the
// window wrote.

#include "platform/messages.h"
#include "server/servwin.h"
#include "support/fake_link.h"

#include <QCoreApplication>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vemba::fuzz {

inline void EnsureApplication() {
  static int argc = 1;
  static char name[] = "vemba_fuzz";
  static char* argv[] = {name, nullptr};
  static QCoreApplication app(argc, argv);
}

// Every status line the window shows has at most a few KiB (a server line
// is cut at 1 KiB).
class CheckedView final : public TServerView {
 public:
  void AddLine(const std::string& Text) override {
    if (Text.size() > 4096) std::abort();
  }
};

// Bytes written to the server are whole protocol lines: each ends with
// CR LF, holds no other CR, LF or NUL and has at most 512 bytes with them.
// Skip bytes at the start are not IRC (a SOCKS request).
inline void CheckProtocolLines(std::string_view Sent, size_t Skip = 0) {
  Sent.remove_prefix(std::min(Skip, Sent.size()));
  while (!Sent.empty()) {
    const size_t end = Sent.find("\r\n");
    if (end == std::string_view::npos) std::abort();
    const std::string_view line = Sent.substr(0, end);
    if (end + 2 > 512 || line.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos)
      std::abort();
    Sent.remove_prefix(end + 2);
  }
}

// A server window with its options applied over a scripted connection.
class Session {
 public:
  Session() {
    EnsureApplication();
    SetServerHost(&Host);
    test::UseFakeLinks(Links);
    Win = test::MakeTestServerWindow(View, "irc.test.local");
  }
  ~Session() {
    Win.reset();
    ProcessMessages();
    SetServerLinkFactory(nullptr);
    SetServerHost(nullptr);
  }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  test::FakeLinkState& Link() { return *Links.back(); }
  // The Connect button, then the connect notification.
  bool Connect() {
    Win->ConnectBtnClick();
    if (Links.empty()) return false;
    Link().Connected = true;
    Link().Events.OnConnect();
    ProcessMessages();
    return Win != nullptr;
  }
  // Server bytes, then one read notification and what it posted.
  void Receive(std::string_view Bytes) {
    if (Links.empty() || !Win) return;
    Link().Inbound.append(Bytes);
    Link().Events.OnRead();
    ProcessMessages();
  }
  bool LogOn() {
    if (!Connect()) return false;
    Receive(":irc.test.local 001 me :Welcome\r\n:irc.test.local 376 me :End of MOTD\r\n");
    return Win->FLoggedOn;
  }

  test::RecordingHost Host;
  CheckedView View;
  std::vector<std::shared_ptr<test::FakeLinkState>> Links;
  std::unique_ptr<TServerWindow> Win;
};

// The input cut into lines at LF (a CR before it stays, as the wire has it).
inline std::vector<std::string_view> InputLines(std::string_view Data) {
  std::vector<std::string_view> lines;
  while (!Data.empty()) {
    const size_t end = Data.find('\n');
    lines.push_back(Data.substr(0, end));
    if (end == std::string_view::npos) break;
    Data.remove_prefix(end + 1);
  }
  return lines;
}

}  // namespace vemba::fuzz
