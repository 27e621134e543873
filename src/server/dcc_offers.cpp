/*
 * Hands a server window's queued DCC and bio offers to a replaceable handler, one call per timer
 * tick. The handler has to remove the entry with TakeOffer, or the next tick meets the same offer
 * again. The timer switches itself off once both queues are empty, and ResumeOfferTimer turns it
 * back on while an offer waits.
 */
#include "server/dcc_offers.h"

#include "platform/prompts.h"
#include "server/servwin.h"

#include <string>

namespace vemba {
namespace {
TDccOfferHandler DefaultHandler;
TDccOfferHandler* Current = &DefaultHandler;
}  // namespace

void TDccOfferHandler::ProcessDccRequest(TServerWindow& Server) {
  std::string entry;
  Server.TakeOffer(false, entry);
}

void TDccOfferHandler::ProcessBio(TServerWindow& Server) {
  std::string entry;
  Server.TakeOffer(true, entry);
}

// The pointer is kept but not owned, so a handler must outlive its registration.
void SetDccOfferHandler(TDccOfferHandler* Handler) { Current = Handler ? Handler : &DefaultHandler; }
TDccOfferHandler& DccOfferHandler() { return *Current; }

// The offer timer: one offer per tick, DCC before bio, and a way out when
// a peer floods offers faster than the user answers them.
void TServerWindow::DCCTimerTimer() {
  if (DccBusy) return;
  const size_t pending = FDccOffers.size() + FBioOffers.size();
  if (pending > 5) {
    // Ticks that arrive while the box is open return at once instead of stacking prompts.
    DccBusy = true;
    const auto guard = LifeGuard();
    const int answer =
        Prompts().MessageBox("There are " + std::to_string(pending) +
                                 " DCC messages pending. Do you want to cancel and suspend DCC activity?",
                             "DCC", MB_YESNO | MB_ICONQUESTION);
    // The window may be destroyed while the box is open; after that no member may be touched,
    // DccBusy included.
    if (guard.expired()) return;
    // With 6 pending, No hands one on below and leaves 5, which no longer prompts.
    if (answer == IDYES) {
      FDccOffers.clear();
      FBioOffers.clear();
      DisableCTCPChecked = true;
    }
    DccBusy = false;
  }
  if (!FDccOffers.empty())
    DccOfferHandler().ProcessDccRequest(*this);
  else if (!FBioOffers.empty())
    DccOfferHandler().ProcessBio(*this);
  else
    Dcctimer.SetEnabled(false);
}

bool TServerWindow::TakeOffer(bool Bio, std::string& Entry) {
  std::vector<std::string>& offers = Bio ? FBioOffers : FDccOffers;
  if (offers.empty()) return false;
  Entry = std::move(offers.front());
  offers.erase(offers.begin());
  return true;
}

void TServerWindow::ResumeOfferTimer() { Dcctimer.SetEnabled(!FDccOffers.empty() || !FBioOffers.empty()); }

void TServerWindow::HoldOffers() {
  DccBusy = true;
  Dcctimer.SetEnabled(false);
}

void TServerWindow::ReleaseOffers() {
  DccBusy = false;
  ResumeOfferTimer();
}

}  // namespace vemba
