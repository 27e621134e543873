/*
 * Keeps one current seam for the whole program. Current is never null, so callers use
 * DccChatSeam() unchecked, but an installed seam is not owned and must outlive its installation.
 */
#include "channels/dccchat_seam.h"

namespace vemba {
namespace {
TDccChatSeam DefaultSeam;
TDccChatSeam* Current = &DefaultSeam;
}  // namespace

void TDccChatSeam::Send(TMessageWindow&, const std::string&) {}
void TDccChatSeam::Close(TMessageWindow&) {}
void TDccChatSeam::WindowGone(TMessageWindow&) {}

void SetDccChatSeam(TDccChatSeam* Seam) { Current = Seam ? Seam : &DefaultSeam; }
TDccChatSeam& DccChatSeam() { return *Current; }

}  // namespace vemba
