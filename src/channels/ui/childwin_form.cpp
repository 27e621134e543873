// The conversation window's form: its components, creation order, layout,
// caption, the input line's keys, tear-off and closing.

#include "channels/ui/childwin_form.h"
#include "channels/ui/motd_panel.h"

#include "channels/ui/names_model.h"
#include "channels/ui/names_view.h"

#include "foundation/utils.h"
#include "platform/messages.h"
#include "platform/profile.h"
#include "platform/text.h"
#include "platform/prompts.h"
#include "platform/ui/appstate.h"
#include "platform/ui/fonts.h"
#include "server/dcc_sender.h"
#include "server/option32.h"
#include "server/ui/user_popup_menu.h"
#include "textview/ui/colors.h"
#include "textview/ui/txtscrol.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QItemSelectionModel>
#include <QUrl>
#include <QEvent>
#include <QMimeData>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

namespace vemba {

namespace {

// The font of a font string ("name,size,bbbb"); Fallback when it is no valid one.
QFont FontOf(const std::string& FontString, const QFont& Fallback) {
  TFontDesc desc;
  try {
    ParseFontString(FontString, desc);
  } catch (const std::exception&) {
    return Fallback;
  }
  return StyledFont(Fallback, desc.Name, desc.Size, desc.Style);
}

// Hands every event of the objects it watches to OnEvent and lets it go on.
class TEventWatcher final : public QObject {
 public:
  using QObject::QObject;
  std::function<void(QObject* Watched, QEvent* Event)> OnEvent;

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    if (OnEvent) OnEvent(Watched, Event);
    return false;
  }
};

TMessageFormFrame DefaultFrame;
TMessageFormFrame* CurrentFrame = &DefaultFrame;

}  // namespace

void SetMessageFormFrame(TMessageFormFrame* Frame) { CurrentFrame = Frame ? Frame : &DefaultFrame; }
TMessageFormFrame& MessageFormFrame() { return *CurrentFrame; }

TMessageWindowForm::TMessageWindowForm(QWidget* Owner, TServerWindow& Server, const std::string& Target,
                                       TWindowKind Kind)
    : QWidget(Owner), FWindow(std::make_unique<TMessageWindow>(Server, Target, Kind, this)) {
  setAttribute(Qt::WA_DeleteOnClose);
  setObjectName("MessageWindow");
  setAcceptDrops(true);
  resize(524, 297);

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  HeaderPanel = new QLabel(this);
  HeaderPanel->setObjectName("HeaderPanel");
  HeaderPanel->setFixedHeight(18);
  HeaderPanel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  HeaderPanel->hide();
  outer->addWidget(HeaderPanel);

  Splitter = new QSplitter(Qt::Horizontal, this);
  Splitter->setObjectName("Splitter");
  Splitter->setHandleWidth(6);
  Splitter->setChildrenCollapsible(false);
  outer->addWidget(Splitter, 1);

  MainWindowPanel = new QWidget(Splitter);
  MainWindowPanel->setObjectName("MainWindowPanel");
  auto* main = new QVBoxLayout(MainWindowPanel);
  main->setContentsMargins(0, 0, 0, 0);
  main->setSpacing(0);
  TextScroller1 = new TTextScroller(MainWindowPanel);
  TextScroller1->setObjectName("TextScroller1");
  // A resize of the text view keeps its end in sight.
  TextScroller1->OnResize = [](TTextScroller* Sender) { Sender->ScrollToEnd(); };
  TextScroller1->VertScrollBar().Increment = 13;
  TextScroller1->OnURLClick = [this](TTextScroller*, std::string& Url,
                                     const std::vector<std::string>* AliasList) {
    GuardedCall([&] { FWindow->TextScroller1URLClick(Url, AliasList); });
  };
  main->addWidget(TextScroller1, 1);
  CmdLineEdit = new QPlainTextEdit(MainWindowPanel);
  CmdLineEdit->setObjectName("CmdLineEdit");
  CmdLineEdit->setTabChangesFocus(false);
  CmdLineEdit->setLineWrapMode(QPlainTextEdit::NoWrap);
  CmdLineEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  CmdLineEdit->setFixedHeight(25);
  CmdLineEdit->installEventFilter(this);
  main->addWidget(CmdLineEdit);

  ChannelPane = new QWidget(Splitter);
  ChannelPane->setObjectName("ChannelPane");
  auto* pane = new QVBoxLayout(ChannelPane);
  pane->setContentsMargins(0, 0, 0, 0);
  pane->setSpacing(0);
  NamesList = new TNamesView(ChannelPane);
  NamesList->setObjectName("NamesList");
  NamesList->setSelectionMode(QAbstractItemView::ExtendedSelection);
  NamesList->setEditTriggers(QAbstractItemView::NoEditTriggers);
  NamesModel = new TNamesModel(FWindow->NamesList, this);
  NamesList->setModel(NamesModel);
  // Files dragged from the DCC sender's list are offered to the member
  // under the pointer.
  NamesList->setAcceptDrops(true);
  NamesList->viewport()->setAcceptDrops(true);
  NamesList->viewport()->installEventFilter(this);
  pane->addWidget(NamesList, 1);
  OpControlPanel = new QWidget(ChannelPane);
  OpControlPanel->setObjectName("OpControlPanel");
  OpControlPanel->setFixedHeight(69);
  auto* ops = new QVBoxLayout(OpControlPanel);
  ops->setContentsMargins(0, 0, 0, 0);
  ops->setSpacing(0);
  struct Button {
    QPushButton** Field;
    const char *Name, *Caption, *Hint;
  } buttons[] = {
      {&TopicBtn, "TopicBtn", "Topic", "Set The Channel Topic"},
      {&OpBtn, "OpBtn", "Operator", "Change the selected person(s) operator status"},
      {&KickBtn, "KickBtn", "Kick", "Kick the selected person(s) out of the channel"},
      {&KickBanBtn, "KickBanBtn", "Kick/Ban", "Kick and Ban the select person(s) from the channel"},
  };
  for (const Button& b : buttons) {
    *b.Field = new QPushButton(b.Caption, OpControlPanel);
    (*b.Field)->setObjectName(b.Name);
    (*b.Field)->setToolTip(b.Hint);
    (*b.Field)->setFixedHeight(17);
    ops->addWidget(*b.Field);
  }
  OpBtn->setEnabled(false);
  KickBtn->setEnabled(false);
  KickBanBtn->setEnabled(false);
  OpControlPanel->hide();
  pane->addWidget(OpControlPanel);
  Splitter->setStretchFactor(0, 1);
  Splitter->setStretchFactor(1, 0);
  BuildMenus();
  BuildNamesControls();
}

void TMessageWindowForm::LoggingChanged() {
  if (LogToFile) LogToFile->setChecked(FWindow->FLogging);
}

void TMessageWindowForm::UserPopupsChanged() {
  auto clicks = [this](bool NamesList) {
    return [this, NamesList](int Tag) { GuardedCall([&] { FWindow->UserPopupClick(NamesList, Tag); }); };
  };
  if (FWindow->IsChannel()) ApplyUserPopup(ListBoxPopupMenu, FWindow->FNamesListPopup, clicks(true));
  ApplyUserPopup(TextPanePopupMenu, FWindow->FTextPanePopup, clicks(false));
}

std::vector<int> TMessageWindowForm::SelectedNames() const {
  std::vector<int> rows;
  for (const QModelIndex& i : NamesList->selectionModel()->selectedRows()) rows.push_back(i.row());
  std::sort(rows.begin(), rows.end());
  return rows;
}

TMessageWindowForm::~TMessageWindowForm() {
  if (KeepsPosition()) SaveWindowPosition();
  // Nothing of the frame reaches this form once it is being taken down.
  delete FPositionWatcher;
  FPositionWatcher = nullptr;
  MessageFormFrame().FormDestroyed(*this);
  // The window's logic outlives none of its widgets.
  FWindow->SetView(nullptr);
  NamesModel->Detach();
}

TMessageWindowForm* TMessageWindowForm::CreateWindow(QWidget* Owner, TServerWindow& Server,
                                                     const std::string& Target, TWindowKind Kind,
                                                     Qt::WindowStates InitialState) {
  auto* form = new TMessageWindowForm(Owner, Server, Target, Kind);
  form->FormCreate(InitialState);
  form->TextScroller1->SetUseTimeStamps(form->FWindow->LayoutOptions().Usetimestamps);
  form->FWindow->InitWindow();
  return form;
}

TMessageWindowForm* TMessageWindowForm::CreateDisplay(QWidget* Owner, TServerWindow& Server,
                                                      const std::string& Target) {
  auto* form = new TMessageWindowForm(Owner, Server, Target, TWindowKind::Display);
  form->FormCreate(Qt::WindowNoState);
  form->TextScroller1->SetUseTimeStamps(form->FWindow->LayoutOptions().Usetimestamps);
  form->CmdLineEdit->hide();
  form->FWindow->InitWindow();
  form->TextScroller1->setFocus();
  return form;
}

void TMessageWindowForm::FormCreate(Qt::WindowStates InitialState) {
  TMessageWindow& w = *FWindow;
  const bool channel = w.IsChannel();
  ChannelPane->setVisible(channel);
  const TMessageWindow::TLayoutOptions opt = w.LayoutOptions();
  const std::string& profile = opt.ProfileFile;
  const char* section = KindSectionName(w.Kind());
  // A size beyond any screen is damaged and reads as none saved.
  const TIniFile sizes(profile);
  const int savedWidth = sizes.ReadBoundedInteger(section, "width", -1, 1, 1 << 15);
  const int savedHeight = sizes.ReadBoundedInteger(section, "height", -1, 1, 1 << 15);
  if (savedWidth != -1 && savedHeight != -1 && savedWidth > 0 && savedHeight > 0)
    resize(savedWidth, savedHeight);
  setWindowState(InitialState);
  if (opt.MultiLine) SetMultiLine(true);
  if (opt.WindowTags) SetShowWindowTag(true);
  // A conversation that starts while the user works in another program
  // comes up minimised and takes no focus (the frame shows it so).
  if (!ApplicationActive() && width() > 0) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setWindowState(windowState() | Qt::WindowMinimized);
  }
  // The status view reads its colours from the profile and the colour
  // setup writes them back there, so the profile's scheme is the status
  // view's scheme.
  LoadColors(*TextScroller1, w.LayoutOptions().ProfileFile);
  ArrangeLayout();
  if (KeepsPosition()) LoadWindowPosition();
  AttachMotdPanel(*this);
}

// --- Saved positions -----------------------------------------------------------------

bool TMessageWindowForm::KeepsPosition() const {
  return FWindow->Kind() == TWindowKind::Channel || FWindow->Kind() == TWindowKind::NonDedicated;
}

QWidget* TMessageWindowForm::Frame() {
  if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) return sub;
  return this;
}

void TMessageWindowForm::LoadWindowPosition() {
  if (!FPositionWatcher) {
    auto* watcher = new TEventWatcher(this);
    watcher->OnEvent = [this](QObject* Watched, QEvent* Event) { PositionEvent(Watched, Event); };
    FPositionWatcher = watcher;
    installEventFilter(watcher);
    if (QWidget* frame = Frame(); frame != this) {
      FHostedInFrame = true;
      frame->installEventFilter(watcher);
    }
  }
  if (std::optional<TWindowPosition> p = ReadWindowPosition(FWindow->Target())) {
    FLoadedPosition = QRect(p->Left, p->Top, p->Width, p->Height);
    ApplyWindowPosition();
  }
}

void TMessageWindowForm::ApplyWindowPosition() {
  if (!FLoadedPosition) return;
  QWidget* frame = Frame();
  FPosition = *FLoadedPosition;
  // A sub-window shown minimised or maximised keeps the frame's own
  // bounds for that state; the saved place stays what is written back.
  if (frame != this && (frame->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized))) return;
  frame->setGeometry(*FLoadedPosition);
}

void TMessageWindowForm::PositionEvent(QObject* Watched, QEvent* Event) {
  switch (Event->type()) {
    case QEvent::ParentChange:
      // Into an MDI sub-window (at creation, or back from being torn off):
      // from now on the sub-window's bounds are the window's place.
      if (Watched == this && Frame() != this) {
        FHostedInFrame = true;
        Frame()->installEventFilter(FPositionWatcher);
      }
      break;
    case QEvent::Show:
      // A frame places a new sub-window before it shows; the saved place
      // goes to it once it is there.
      if (Watched == this && !FPositionShown) {
        FPositionShown = true;
        ApplyWindowPosition();
        if (!FLoadedPosition && FPosition.isValid()) FPlacedPosition = FPosition;
      }
      break;
    case QEvent::Move:
    case QEvent::Resize: {
      QWidget* frame = Frame();
      if (Watched != frame) break;
      // Torn off, the window floats over the screen; its place in the frame
      // is the one it goes back to, kept from before.
      if (frame == this && (FHostedInFrame || (windowFlags() & Qt::WindowStaysOnTopHint))) break;
      // Minimised or maximised, the bounds are the frame's; the normal
      // ones are what is kept.
      if (frame->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)) break;
      FPosition = frame->geometry();
      break;
    }
    default:
      break;
  }
}

void TMessageWindowForm::SaveWindowPosition() {
  // Called while the form goes, when its sub-window may be going too: the
  // bounds come from what was seen, not from the frame.
  QRect r = FPosition;
  if (!r.isValid() && !FHostedInFrame) r = geometry();
  if (!r.isValid() || (!FLoadedPosition && FPlacedPosition == r)) return;
  WriteWindowPosition(FWindow->Target(), TWindowPosition{r.x(), r.y(), r.width(), r.height()});
}

void TMessageWindowForm::SetListWidth(int Width) {
  if (!FWindow->IsChannel() || Width <= 0) return;
  QList<int> sizes = Splitter->sizes();
  const int pane = FLeftPane ? 0 : 1;
  if (sizes.value(pane) == Width) return;
  const int total = std::max(sizes.value(0) + sizes.value(1), Width + 100);
  sizes[pane] = Width;
  sizes[1 - pane] = total - Width;
  Splitter->setSizes(sizes);
}

void TMessageWindowForm::SetEditHeightFromFont() {
  const QFontMetrics edit(CmdLineEdit->font());
  const QFontMetrics system(QApplication::font());
  CmdLineEdit->setFixedHeight(FWindow->EditHeight(edit.height(), system.height(), 1));
}

void TMessageWindowForm::ArrangeLayout() {
  TMessageWindow& w = *FWindow;
  const TMessageWindow::TLayoutOptions opt = w.LayoutOptions();
  TextScroller1->SetShowGlyphs(opt.EnhEvents);
  TextScroller1->SetMaxLines(opt.ScrollBufSz);
  if (w.IsChannel()) {
    FLeftPane = opt.LeftNickList;
    Splitter->insertWidget(FLeftPane ? 0 : 1, ChannelPane);
    const int paneWidth = opt.WideNickList ? 152 : 102;
    const int total = std::max(Splitter->width(), paneWidth + 100);
    Splitter->setSizes(FLeftPane ? QList<int>{paneWidth, total - paneWidth}
                                 : QList<int>{total - paneWidth, paneWidth});
  }
  if (!w.FFontSetByUser) TextScroller1->SetTextFont(FontOf(opt.Font, TextScroller1->TextFont()));
  CmdLineEdit->setFont(TextScroller1->TextFont());
  if (w.IsChannel()) NamesList->setFont(TextScroller1->TextFont());
  if (!w.FMultiLine) SetEditHeightFromFont();
}

void TMessageWindowForm::SetShowWindowTag(bool On) {
  FWindow->FHeaderShown = On;
  HeaderPanel->setVisible(On);
  if (ShowWindowTag) ShowWindowTag->setChecked(On);
}

void TMessageWindowForm::SetMultiLine(bool On) {
  FWindow->FMultiLine = On;
  for (QAction* item : {MultiLineInputEditor1, MultiLineEditorInput1})
    if (item) item->setChecked(On);
  CmdLineEdit->setLineWrapMode(On ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
  if (On)
    CmdLineEdit->setFixedHeight(69);
  else
    SetEditHeightFromFont();
}

void TMessageWindowForm::KeeponTop1Click() {
  if (!FTornOff) {
    if (!MessageFormFrame().TearOff(*this, FWindow->Target())) {
      FSavedBounds = geometry();
      const QPoint origin = parentWidget() ? parentWidget()->mapToGlobal(QPoint(0, 0)) : QPoint(0, 0);
      setParent(nullptr, Qt::Window | Qt::WindowStaysOnTopHint);
      setGeometry(QRect(FSavedBounds.topLeft() + origin, FSavedBounds.size()));
      show();
    }
    FTornOff = true;
    FWindow->FTornOff = true;
  } else {
    if (!MessageFormFrame().ReturnToFrame(*this)) {
      hide();
      setWindowFlags(Qt::Widget);
      setGeometry(FSavedBounds);
      show();
    }
    FTornOff = false;
    FWindow->FTornOff = false;
  }
}

void TMessageWindowForm::MoveChannelPaneClick() {
  if (!FWindow->IsChannel()) return;
  FLeftPane = !FLeftPane;
  const QList<int> sizes = Splitter->sizes();
  Splitter->insertWidget(FLeftPane ? 0 : 1, ChannelPane);
  Splitter->setSizes({sizes.value(1), sizes.value(0)});
}

void TMessageWindowForm::SavesAsDefSizeClick() {
  const std::string profile = FWindow->LayoutOptions().ProfileFile;
  const char* section = KindSectionName(FWindow->Kind());
  WriteProfileString(profile, section, "width", std::to_string(width()));
  WriteProfileString(profile, section, "height", std::to_string(height()));
}

bool TMessageWindowForm::CmdLineEditKey(int Key, Qt::KeyboardModifiers Modifiers) {
  TMessageWindow& w = *FWindow;
  switch (Key) {
    case Qt::Key_Return:
    case Qt::Key_Enter: {
      if (w.FMultiLine && (Modifiers & Qt::ShiftModifier)) return false;
      // The line goes out with its toggles closed: a new line starts plain.
      Bold->setChecked(false);
      Underlined->setChecked(false);
      const std::string text = TypedText(CmdLineEdit->toPlainText());
      CmdLineEdit->clear();
      if (w.Kind() == TWindowKind::NonDedicated) SetInputText("/msg ");
      // The input line is repainted before sending starts.
      ProcessMessages(TPumpEvents::ExcludeUserInput);
      w.EnterPressed(text);
      return true;
    }
    case Qt::Key_Tab: {
      std::string line = TypedText(CmdLineEdit->toPlainText());
      if (w.CompleteNick(line)) SetInputText(line);
      return true;
    }
    default:
      return CmdLineEditKeyDown(Key, Modifiers);
  }
}

bool TMessageWindowForm::CmdLineEditKeyDown(int Key, Qt::KeyboardModifiers Modifiers) {
  TMessageWindow& w = *FWindow;
  const TInputKeyWidgets widgets{
      [this](const std::string& Text) { SetInputText(Text); },
      [this](bool Up) { TextScroller1->VertScrollBar().ScrollMessage(Up ? SB_PAGEUP : SB_PAGEDOWN, 0); }};
  bool done = false;
  GuardedCall([&] {
    done = HandleInputKey(w.Server(), &w, widgets, w.FMultiLine, Modifiers, Key, w.FHistoryIndex,
                          w.FInputHistory.get());
  });
  return done;
}

namespace {

// The offer word and the files of a drag from the DCC sender's file list;
// false for any other drag.
bool DccOfferOf(const QMimeData* Data, std::string& Word, std::vector<std::string>& Files) {
  if (!Data || !Data->hasFormat(DccOfferMimeType)) return false;
  Word = Data->data(DccOfferMimeType).toStdString() == "TSEND" ? "TSEND" : "SEND";
  Files.clear();
  for (const QUrl& url : Data->urls())
    if (url.isLocalFile()) Files.push_back(TypedText(url.toLocalFile()));
  return !Files.empty();
}

}  // namespace

bool TMessageWindowForm::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == CmdLineEdit && Event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(Event);
    if (CmdLineEditKey(key->key(), key->modifiers())) return true;
  }
  if (NamesList && Watched == NamesList->viewport() &&
      (Event->type() == QEvent::DragEnter || Event->type() == QEvent::DragMove ||
       Event->type() == QEvent::Drop))
    return NamesListDrag(static_cast<QDropEvent*>(Event));
  return QWidget::eventFilter(Watched, Event);
}

bool TMessageWindowForm::NamesListDrag(QDropEvent* Event) {
  std::string word;
  std::vector<std::string> files;
  if (!DccOfferOf(Event->mimeData(), word, files)) return false;
  const QModelIndex at = NamesList->indexAt(Event->position().toPoint());
  if (at.isValid() && Event->type() != QEvent::Drop)
    NamesList->selectionModel()->select(at, QItemSelectionModel::ClearAndSelect);
  Event->acceptProposedAction();
  if (Event->type() != QEvent::Drop) return true;
  if (at.isValid() && at.row() < FWindow->NamesList.Count()) {
    const std::string nick = FWindow->BareNick(FWindow->NamesList.Item(at.row()).Text);
    GuardedCall([&] {
      for (const std::string& f : files) FWindow->OfferDroppedFile(nick, f, word);
    });
  }
  Prompts().Beep();
  return true;
}

// Files dropped from the desktop are not taken; the drop only beeps. A
// file from the media player's list plays here as its sound request, in
// any kind of window, as if typed. Files from another file list are
// offered to the window's partner (a channel's text view takes none).
void TMessageWindowForm::dragEnterEvent(QDragEnterEvent* Event) {
  if (Event->mimeData()->hasUrls()) Event->acceptProposedAction();
}

void TMessageWindowForm::dropEvent(QDropEvent* Event) {
  Event->acceptProposedAction();
  std::string word;
  std::vector<std::string> files;
  if (Event->mimeData()->hasFormat(SoundRequestMimeType)) {
    GuardedCall([&] {
      const std::string request = SoundRequestFor(*FWindow);
      if (!request.empty()) FWindow->HandleInput(request, true);
    });
  } else if (DccOfferOf(Event->mimeData(), word, files) && !FWindow->IsChannel() &&
             FWindow->Kind() != TWindowKind::Display) {
    const std::string target = FWindow->FTarget;
    GuardedCall([&] {
      for (const std::string& f : files) FWindow->OfferDroppedFile(target, f, word);
    });
  }
  Prompts().Beep();
}

void TMessageWindowForm::closeEvent(QCloseEvent* Event) {
  FWindow->FormClose();
  Event->accept();
}

void TMessageWindowForm::FormActivate() {
  if (CmdLineEdit->isVisible())
    CmdLineEdit->setFocus();
  else
    TextScroller1->setFocus();
  MessageFormFrame().FormActivated(*this);
  FWindow->Activated();
}

void TMessageWindowForm::changeEvent(QEvent* Event) {
  // Inside an MDI frame every child shares the frame's activation; there
  // the frame's own sub-window activation counts (FormActivate).
  if (Event->type() == QEvent::ActivationChange && isActiveWindow() &&
      !qobject_cast<QMdiSubWindow*>(parentWidget()))
    FormActivate();
  QWidget::changeEvent(Event);
}

void TMessageWindowForm::resizeEvent(QResizeEvent* Event) {
  QWidget::resizeEvent(Event);
  if (FWindow->LayoutOptions().AutoWrap) TextScroller1->Rewrap();
}

void TMessageWindowForm::AddLine(const std::string& Line, bool PChar) {
  if (PChar)
    TextScroller1->AddLine(Line);
  else
    TextScroller1->Add(Line);
}

int TMessageWindowForm::TextLineCount() const { return TextScroller1->TextCount(); }

void TMessageWindowForm::CaptionChanged() { setWindowTitle(DisplayText(FWindow->Caption())); }

void TMessageWindowForm::OpControlsChanged() {
  const bool on = FWindow->FOpControlsEnabled;
  UpdateSelectionControls();
  OpControlPanel->setVisible(on && FWindow->LayoutOptions().UseOpPanel);
  if (ShowOpControlPanel1) ShowOpControlPanel1->setChecked(on && FWindow->LayoutOptions().UseOpPanel);
}

void TMessageWindowForm::HeaderChanged() { HeaderPanel->setText(DisplayText(FWindow->FHeaderText)); }

void TMessageWindowForm::TabRenamed() {
  // The tab shows the target; the caption (modes, topic) is set after it.
  MessageFormFrame().TabRenamed(*this, FWindow->TabText());
  CaptionChanged();
}

void TMessageWindowForm::TabsChanged() { MessageFormFrame().ActivityChanged(*this); }

bool TMessageWindowForm::IsActiveForm() const {
  if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
    return sub->mdiArea() && sub->mdiArea()->activeSubWindow() == sub && isActiveWindow();
  return isActiveWindow();
}

bool TMessageWindowForm::ApplicationActive() const { return vemba::ApplicationActive(); }

void TMessageWindowForm::CloseLater() {
  // The kick arrived inside the server window's handler: the form goes
  // once control is back in the message loop.
  // In a frame the sub-window closes, and the form with it.
  PostCall(this, [this] {
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
      sub->close();
    else
      close();
  });
}

void TMessageWindowForm::PostBanListEnd(TMessageWindow& Window) {
  PostCall(this, [&Window] { Window.ShowBanList(); });
}

void TMessageWindowForm::SetInputText(const std::string& Text) {
  CmdLineEdit->setPlainText(DisplayText(Text));
  QTextCursor cursor = CmdLineEdit->textCursor();
  cursor.movePosition(QTextCursor::End);
  CmdLineEdit->setTextCursor(cursor);
}

}  // namespace vemba
