/*
 * Thin forwarding functions over a TTextScroller, so a caller can drive the view with only its
 * forward declaration. They keep no state: text, options and handlers live in the view passed in,
 * which must be a valid pointer.
 */
#include "server/ui/servwin_form_view.h"

#include "textview/ui/colors.h"
#include "textview/ui/txtscrol.h"

namespace vemba::statusview {

TTextScroller* Create(QWidget* Parent) { return new TTextScroller(Parent); }
QWidget* Widget(TTextScroller* View) { return View; }
void Add(TTextScroller* View, const std::string& Text) { View->Add(Text); }
void AddLine(TTextScroller* View, const std::string& Text) { View->AddLine(Text); }
void Clear(TTextScroller* View) { View->Clear(); }
int TextCount(const TTextScroller* View) { return View->TextCount(); }
std::string Text(const TTextScroller* View, int Index) { return View->Text(Index); }

void SetOptions(TTextScroller* View, bool ShowGlyphs, int MaxLines, const QFont& Font) {
  View->SetShowGlyphs(ShowGlyphs);
  View->SetMaxLines(MaxLines);
  View->SetTextFont(Font);
}

void SetUseTimeStamps(TTextScroller* View, bool On) { View->SetUseTimeStamps(On); }

void RefreshColors(TTextScroller* View, const std::string& ProfileFile) {
  // Without a profile name the view keeps its present colours; not even the defaults are loaded.
  if (ProfileFile.empty()) return;
  LoadColors(*View, ProfileFile);
}

void Rewrap(TTextScroller* View) { View->Rewrap(); }
void ScrollToEnd(TTextScroller* View) { View->ScrollToEnd(); }
void ScrollPage(TTextScroller* View, bool Up) {
  View->VertScrollBar().ScrollMessage(Up ? SB_PAGEUP : SB_PAGEDOWN, 0);
}
bool AtEnd(const TTextScroller* View) {
  const TTextScrollerScrollBar& bar = View->VertScrollBar();
  // At Maximum 40, position 40 counts as the end and 39 does not.
  return bar.Position() >= bar.Maximum();
}

void OnResize(TTextScroller* View, std::function<void()> Handler) {
  // The handler is copied into the view and replaces the one set before; the sender argument is
  // dropped.
  View->OnResize = [Handler](TTextScroller*) { Handler(); };
}

void OnURLClick(
    TTextScroller* View,
    std::function<void(const std::string& Url, const std::vector<std::string>* AliasList)> Handler) {
  // The view passes Url as modifiable, but Handler sees it as const and cannot change it.
  View->OnURLClick = [Handler](TTextScroller*, std::string& Url, const std::vector<std::string>* AliasList) {
    Handler(Url, AliasList);
  };
}

}  // namespace vemba::statusview
