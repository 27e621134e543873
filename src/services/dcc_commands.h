#pragma once
// The DCC subsystem's entry: the offer handler the server window's offer
// timer calls (file offers, resumes and their acceptance, chat offers, bio
// pages), the /DCC command, and what the windows above supply.

#include <string>

namespace vemba {

class TServerWindow;
class TDccGet;
class TDccSend;

// What the windows bring; the defaults ask with a plain question and show
// no transfer window, so the sessions run without widgets.
class TDccFrontEnd {
 public:
  virtual ~TDccFrontEnd() = default;
  // The confirmation of a file offer for Target (the full path, which a
  // rename changes): IDOK accept, IDRETRY resume, anything else cancel.
  virtual int ConfirmOffer(const std::string& Nick, std::string& Target);
  // A new session to show; it is live until its OnClose.
  virtual void ShowGet(TDccGet& Session) { (void)Session; }
  virtual void ShowSend(TDccSend& Session) { (void)Session; }
};
void SetDccFrontEnd(TDccFrontEnd* FrontEnd);  // null: the default
TDccFrontEnd& DccFrontEnd();

// Carries out the oldest DCC offer of Server, and the oldest bio offer.
void ProcessDccRequest(TServerWindow& Server);
void ProcessBio(TServerWindow& Server);

// Opens a send of Path to Nick (/DCC SEND, TSEND and the file sender).
TDccSend* CreateDccSend(TServerWindow& Server, const std::string& Nick, const std::string& Path, bool IsBio,
                        bool NoAck);

// Registers the DCC command and the offer handler with the server.
void InstallDccSubsystem();
// Ends every transfer (the program's end, tests).
void CloseAllDccTransfers();

}  // namespace vemba
