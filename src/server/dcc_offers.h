#pragma once
// Where the server window's offer timer hands a pending DCC or bio offer.
// The DCC subsystem, built above the server, installs the handler; the
// default drops each offer unseen, so the timer still runs dry.

namespace vemba {

class TServerWindow;

class TDccOfferHandler {
 public:
  virtual ~TDccOfferHandler() = default;
  // Carries out the oldest entry of Server's DCC offers.
  virtual void ProcessDccRequest(TServerWindow& Server);
  // Carries out the oldest entry of Server's bio offers.
  virtual void ProcessBio(TServerWindow& Server);
};
void SetDccOfferHandler(TDccOfferHandler* Handler);  // null: the default
TDccOfferHandler& DccOfferHandler();

}  // namespace vemba
