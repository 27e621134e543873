#pragma once
// The status view's text scroller as the server form uses it. The form's
// own unit includes the connection's headers, whose option names meet the
// text view's own; this narrow face keeps the two apart.

#include <QFont>

#include <functional>
#include <string>
#include <vector>

class QWidget;

namespace vemba {

class TTextScroller;

namespace statusview {

TTextScroller* Create(QWidget* Parent);
QWidget* Widget(TTextScroller* View);
void Add(TTextScroller* View, const std::string& Text);
void AddLine(TTextScroller* View, const std::string& Text);
void Clear(TTextScroller* View);
int TextCount(const TTextScroller* View);
std::string Text(const TTextScroller* View, int Index);
void SetOptions(TTextScroller* View, bool ShowGlyphs, int MaxLines, const QFont& Font);
void SetUseTimeStamps(TTextScroller* View, bool On);
// Loads the colour scheme from the profile (the defaults where it holds
// none); only the colour setup writes it.
void RefreshColors(TTextScroller* View, const std::string& ProfileFile);
void Rewrap(TTextScroller* View);
void ScrollToEnd(TTextScroller* View);
// Scrolls up or down by the view's client height (PageUp, PageDown).
void ScrollPage(TTextScroller* View, bool Up);
// The view shows its last rows (new lines scroll in).
bool AtEnd(const TTextScroller* View);
void OnResize(TTextScroller* View, std::function<void()> Handler);
void OnURLClick(
    TTextScroller* View,
    std::function<void(const std::string& Url, const std::vector<std::string>* AliasList)> Handler);

}  // namespace statusview
}  // namespace vemba
