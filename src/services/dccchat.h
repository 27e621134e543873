#pragma once
// DCC chat: a private conversation over a direct TCP connection, shown in a
// conversation window of kind 3. The offering side listens and sends the
// CTCP "DCC CHAT chat <address> <port>" through the server; the accepting
// side connects to the address and port of a received offer. Lines are
// CR LF terminated both ways (a lone LF is taken as the end of a line too).
//
// Entry points for the rest of the DCC subsystem:
//   - the offer dispatch calls CreateDccChatWindow(Server, "nick!user@host",
//     false, "<address> <port>") for an accepted chat offer (the chat kind
//     word "chat" or "file" already skipped);
//   - the /DCC handler calls StartDccChat(Server, Nick) for "/DCC CHAT nick".

#include "server/window_kind.h"

#include <functional>
#include <string>

namespace vemba {

class TServerWindow;
class TMessageWindow;
class TDccChatSession;

// Creates the chat window and starts the session. FullAddress is
// "nick!user@host"; Offerer: this side listens and sends the offer; Args:
// "<address> <port>" of a received offer (ignored when Offerer). Null when
// no window could be made or the connection could not be opened (the
// error is shown in the server's status view).
TMessageWindow* CreateDccChatWindow(TServerWindow& Server, const std::string& FullAddress, bool Offerer,
                                    const std::string& Args);

// "/DCC CHAT nick": a nick without "!" is completed with "!*@*", the whole
// kept within 80 characters; then CreateDccChatWindow as the offerer.
TMessageWindow* StartDccChat(TServerWindow& Server, const std::string& Nick);

// Ends the session of a chat window (the window stays open).
void CloseDccChat(TMessageWindow& Window);

// Where chat windows come from: the main window's conversation windows by
// default; a test gives headless ones.
using TDccChatWindowMaker =
    std::function<TMessageWindow*(TServerWindow& Server, const std::string& Nick, TWindowMode Mode)>;
void SetDccChatWindowMaker(TDccChatWindowMaker Maker);

// The session of a chat window, or null (none made, or it could not start).
TDccChatSession* DccChatSessionOf(const TMessageWindow& Window);

// Installs the conversation windows' DCC chat seam: typed lines and
// closing a chat window reach the sessions made here.
void InstallDccChatSessions();

// Fills the DCC commands' hand-over: an accepted chat offer and /DCC CHAT
// open chat windows here (the seam above included).
void InstallDccChatHandOver();

}  // namespace vemba
