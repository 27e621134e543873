// Error texts, state texts and the properties of the socket components that
// need no peer.

#include "foundation/tolvsock.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vemba;

namespace {

// Passes Fn to the shared helper test::MessageOf with ESockError as the expected type, so a check
// can compare the whole message in one expression.
template <typename F>
std::string SockErrorOf(F&& Fn) {
  return test::MessageOf<ESockError>(Fn);
}

// Turns the exception from RaiseSockError into its text. The closing literal makes a call that
// raises nothing fail with a readable difference, and an exception of another type is not caught
// here and fails the test by itself.
std::string RaisedText(int WinSockError, int OwnCode) {
  try {
    RaiseSockError(WinSockError, OwnCode);
  } catch (const ESockError& e) {
    return e.what();
  }
  return "(nothing raised)";
}

// The own code picks the sentence and the WinSock code fills it: 20008 with 10061 gives "Error
// 10061 (Connection refused) connecting". With own code 0 the WinSock text stands alone, as for
// 10093. The rows with WinSock code 0 use own codes whose sentence holds no error number. A
// WinSock code without a text, such as 12345, still keeps its number.
TEST(SockErrors, RaisedMessagesNameTheStepAndTheWinSockError) {
  struct Case {
    int wsa, own;
    const char* text;
  } cases[] = {
      {10061, 20008, "Error 10061 (Connection refused) connecting"},
      {10093, 0, "Successful WSASTARTUP not yet performed"},
      {0, 20018, "Socket not open"},
      {0, 20017, "No address specified"},
      {0, 20019, "Can't do reverse lookup on address 0.0.0.0"},
      {0, 20020, "Socket Already opened"},
      {12345, 20014, "Error 12345 (Unknown error) recieving"},
      {10054, 20015, "Error 10054 (Connection reset by peer) sending"},
      {10048, 20007, "Error 10048 (Address already in use) Binding Socket"},
      {10022, 20013, "Error 10022 (Invalid argument) listining"},
      {11001, 20001, "Error 11001 (Host not found) finding address for host"},
      {10060, 20006, "Error 10060 (Connection timed out) finding host for address"},
      {10055, 20012, "Error 10055 (No buffer space available) getting # of bytes in Receive Buffer"},
      {10092, 20016, "Error 10092 (WINSOCK DLL Version out of range) starting up WinSock"},
  };
  for (const Case& c : cases) EXPECT_EQ(RaisedText(c.wsa, c.own), c.text) << c.wsa << "/" << c.own;
}

// Own codes such as 20002 come back with %d and %s unfilled here, because SocketErrorText only
// looks the text up and the numbers go in when the error is raised.
TEST(SockErrors, TextsStandAsWrittenAndUnknownCodesSaySo) {
  struct Case {
    int code;
    const char* text;
  } cases[] = {
      {0, "No Error"},
      {10035, "Operation would block"},
      {10037, "Operation: result := already in progress"},
      {10049, "Can't assign requested address"},
      {10053, "Software caused connection abort"},
      {10059, "Too many references: result := can't splice"},
      {10065, "No Route to Host"},
      {10069, "Disc Quota Exceeded"},
      {10091, "Network SubSystem is unavailable"},
      {11002, "Non-Authoritative Host not found"},
      {11003, "Non-Recoverable errors: FORMERR: result := REFUSED: result := NOTIMP"},
      {11004, "Valid name: result := no data record of requested type"},
      {20002, "Error %d (%s) calling WSAAsyncGetHostByAddr"},
      {20012, "Error %d (%s) getting # of bytes in Receive Buffer"},
      {1, "Unknown error"},
      {10000, "Unknown error"},
      {20021, "Unknown error"},
  };
  for (const Case& c : cases) EXPECT_EQ(SocketErrorText(c.code), c.text) << c.code;
  // The two look-ups differ on 0: SocketErrorText answers "No Error", while GetSocketErrorText
  // answers an empty string.
  EXPECT_EQ(GetSocketErrorText(0), "");
  EXPECT_EQ(GetSocketErrorText(10061), "Connection refused");
}

TEST(SockErrors, StateTextsFollowTheCodes) {
  EXPECT_STREQ(SocketStateText[siInactive], "Inactive");
  EXPECT_STREQ(SocketStateText[siLookingUp], "Looking up host");
  EXPECT_STREQ(SocketStateText[siTimedOut], "Timed Out");
  EXPECT_STREQ(SocketStateText[siError], "Error");
  // The loop also covers the states not named above, so a new state text has to fit in 16
  // characters too.
  for (const char* t : SocketStateText) EXPECT_LE(std::string(t).size(), 16u);
}

TEST(SockProperties, HostAndAddressEmptyEachOtherAndTimeOutIsNeverNegative) {
  auto c = MakeOwned<TClientSocket>();
  EXPECT_EQ(c->Address(), "0.0.0.0");
  c->SetHost("irc.example");
  EXPECT_EQ(c->Address(), "");
  c->SetAddress("10.0.0.1");
  EXPECT_EQ(c->Host(), "");
  // A host name is cut to 255 characters without an error, so 300 go in and 255 come back.
  c->SetHost(std::string(300, 'h'));
  EXPECT_EQ(c->Host().size(), 255u);
  c->SetTimeOut(-5);
  EXPECT_EQ(c->TimeOut(), 0);
  c->SetTimeOut(7);
  EXPECT_EQ(c->TimeOut(), 7);
  EXPECT_EQ(c->Options, csoRead | csoWrite);
  auto s = MakeOwned<TServerSocket>();
  EXPECT_EQ(s->MaxConnections, 16);
  EXPECT_EQ(s->ClientOptions, csoRead | csoWrite);
  // Asking for a client that is not there yields null instead of an exception, so callers have to
  // test the result.
  EXPECT_EQ(s->GetClient(0), nullptr);
}

TEST(SockProperties, UnknownServiceGivesPortZero) {
  auto c = MakeOwned<TClientSocket>();
  c->SetService("no-such-service");
  EXPECT_EQ(c->Port(), 0);
  // Setting a port by number leaves no service name, even though SetService was called just
  // before.
  c->SetPort(0);
  EXPECT_EQ(c->Service(), "");
}

// Covers a component before any connection. Close and Open raise, yet Open leaves a socket object
// behind, and the calls after it show what that object answers without a handle.
TEST(SockObject, OperationsOnAnObjectThatNeverConnectedGiveEmptyValues) {
  auto c = MakeOwned<TClientSocket>();
  EXPECT_EQ(SockErrorOf([&] { c->Close(); }), "Socket not open");
  std::vector<TSockInfo> infos;
  c->OnInfo = [&](TSockCtrl*, TSockInfo code, TTolvSocket*) { infos.push_back(code); };
  c->SetAddress("");
  EXPECT_EQ(SockErrorOf([&] { c->Open(); }), "No address specified");
  TTolvSocket* s = c->Socket();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->FHandle, INVALID_SOCKET) << "a socket without an address is not kept open";
  // Drops whatever states the failed Open reported, so that the next comparison sees the ones from
  // Send alone.
  infos.clear();
  // Send reports siSending although no byte leaves, so the notification marks the attempt and not
  // its success.
  EXPECT_EQ(s->Send("x", 1), 0);
  EXPECT_EQ(infos, std::vector<TSockInfo>{siSending});
  EXPECT_EQ(s->Receive(nullptr, 0), 0);
  EXPECT_EQ(s->GetPeerAddress(), "?");
  EXPECT_EQ(s->GetPeerPort(), 0);
  EXPECT_EQ(s->GetLocalAddress(), "");
  EXPECT_EQ(s->GetLocalPort(), 0);
  EXPECT_EQ(s->GetPeerHostName(), "");
  // Unlike the address and port queries above, which return placeholders, BytesWaiting raises when
  // there is no handle.
  EXPECT_EQ(SockErrorOf([&] { s->BytesWaiting(); }),
            "Error 10038 (Socket operation on non-socket) getting # of bytes in Receive Buffer");
}

TEST(SockObject, ConnectingToAddressZeroFailsAsOnWindows) {
  auto c = MakeOwned<TClientSocket>();
  c->SetAddress("0.0.0.0");
  c->SetPort(6667);
  EXPECT_EQ(SockErrorOf([&] { c->Open(); }), "Error 10049 (Can't assign requested address) connecting");
  EXPECT_FALSE(c->Connected());
  EXPECT_FALSE(TSockCtrl::SocketTimerRunning());
}

TEST(SockObject, ReverseLookUpOfAddressZeroIsRefused) {
  auto c = MakeOwned<TClientSocket>();
  EXPECT_EQ(SockErrorOf([&] { c->AddressToHostName("0.0.0.0"); }),
            "Can't do reverse lookup on address 0.0.0.0");
  // "0" is a short numeric form of the same address, so the refusal has to go by the value and not
  // by the spelling. The message shows the full form in both cases.
  EXPECT_EQ(SockErrorOf([&] { c->AddressToHostName("0"); }), "Can't do reverse lookup on address 0.0.0.0");
}

TEST(SockObject, WinSockIsStartedByTheFirstComponent) {
  // The component has to exist before the static queries below, and it lives until they are done.
  auto c = MakeOwned<TClientSocket>();
  EXPECT_TRUE(WinSockStarted());
  EXPECT_FALSE(TSockCtrl::GetWinSockDescription().empty());
  EXPECT_FALSE(TSockCtrl::GetLocalHostName().empty());
  EXPECT_NE(TTolvSocket::GetLocalHostAddress(), "");
}

}  // namespace
