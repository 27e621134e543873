/*
 * Carries out the window built-ins of scripts: it makes windows and gadgets, gives them integer
 * handles and reads, changes, fills and draws on them by handle. WindowBuiltin is the entry; it
 * turns the handle in the first argument into an object and passes the call on to the method for
 * that group of tokens. What a gadget is and how it is aligned is stored on the widget itself as
 * properties, while FObjects maps handles to objects and has to lose an entry as soon as its
 * widget closes or dies. Deletion often goes through the event loop, since a script may destroy
 * the gadget whose event started it.
 */
#include "script/ui/script_windows.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSaveFile>
#include <QTableWidget>
#include <QTextBlock>

#include <string>
#include <utility>

#include "platform/text.h"
#include "script/executor.h"
#include "script/lexer.h"
#include "textview/ui/txtscrol.h"

namespace vemba {
namespace {

// Scripts pass these numbers as the gadget kind, so 1 to 14 must keep their values. gkWindow is
// set by CreateWindow alone; CreateGadget answers -1 for it.
enum TGadgetKind {
  gkLabel = 1,
  gkEdit,
  gkMemo,
  gkButton,
  gkCheckBox,
  gkRadioButton,
  gkListBox,
  gkComboBox,
  gkGroupBox,
  gkPanel,
  gkCardPanel,
  gkGrid,
  gkTextView,
  gkImage,
  gkWindow = 100,
};

const char* const InvalidAttribute = "Invalid attribute for this type";
const char* const NoWindowResource = "Unable to locate window resource";

// An object without the property gives 0, which is none of the kinds.
int KindOf(const QObject* Object) { return Object->property("qelKind").toInt(); }
// Labels and images cannot be parents of gadgets and have no enabled attribute.
bool IsWindowed(int Kind) { return Kind != gkLabel && Kind != gkImage; }

QColor FromColorRef(int32_t Value) {
  // Red is in the lowest byte: 255 is pure red and 65280 pure green. The top byte is ignored, and
  // the unsigned cast keeps the shifts plain for negative values.
  const auto v = static_cast<uint32_t>(Value);
  return QColor(v & 255, (v >> 8) & 255, (v >> 16) & 255);
}

// The reverse of FromColorRef; alpha is lost.
int32_t ToColorRef(const QColor& C) { return C.red() | C.green() << 8 | C.blue() << 16; }

QString Shown(const std::string& Bytes) { return DisplayText(Bytes); }

// A memo's lines; an empty memo has none.
QStringList MemoLines(const QPlainTextEdit* Memo) {
  const QString text = Memo->toPlainText();
  return text.isEmpty() ? QStringList() : text.split('\n');
}

void SetMemoLines(QPlainTextEdit* Memo, const QStringList& Lines) { Memo->setPlainText(Lines.join('\n')); }

// A file's lines; false, and Lines untouched, when it cannot be read.
bool ReadLines(const std::string& File, QStringList& Lines) {
  QFile f(QString::fromStdString(File));
  if (!f.open(QIODevice::ReadOnly)) return false;
  Lines.clear();
  for (QByteArray line : f.readAll().split('\n')) {
    // Splitting at LF leaves the CR of a CR LF file at the end of each line.
    if (line.endsWith('\r')) line.chop(1);
    Lines << DisplayText(line.toStdString());
  }
  // "a", LF, "b", LF splits into three parts, the last one empty; dropping it leaves the two real
  // lines. An empty file ends up with no lines at all.
  if (!Lines.isEmpty() && Lines.last().isEmpty()) Lines.removeLast();
  return true;
}

void WriteLines(const std::string& File, const QStringList& Lines) {
  // QSaveFile writes to a temporary file and replaces the target on commit, so a failed write
  // leaves the old file as it was.
  QSaveFile f(QString::fromStdString(File));
  if (!f.open(QIODevice::WriteOnly)) return;
  for (const QString& line : Lines) f.write(QByteArray::fromStdString(TypedText(line) + "\n"));
  f.commit();
}

QColor RoleColor(const QWidget* W, QPalette::ColorRole Role) { return W->palette().color(Role); }

void SetRoleColor(QWidget* W, QPalette::ColorRole Role, const QColor& C) {
  QPalette pal = W->palette();
  pal.setColor(Role, C);
  W->setPalette(pal);
  // A plain widget does not paint its Window colour unless it fills its background itself.
  if (Role == QPalette::Window) W->setAutoFillBackground(true);
  W->update();
}

// Its alignment in the parent: 1 top, 2 bottom, 3 left, 4 right, 5 fill.
void ApplyAlign(QWidget* W, int Align) {
  // Stored before the early return and even for 0, since eventFilter reads it back to align the
  // gadget again when the parent is resized.
  W->setProperty("qelAlign", Align);
  QWidget* p = W->parentWidget();
  if (!p || W->isWindow()) return;
  const QRect r = p->rect();
  switch (Align) {
    case 1:
      W->setGeometry(0, 0, r.width(), W->height());
      break;
    case 2:
      // In a parent 200 high, a gadget 30 high moves to y = 170 and takes the full width. The
      // edges are not shared out: gadgets on the same edge overlap.
      W->setGeometry(0, r.height() - W->height(), r.width(), W->height());
      break;
    case 3:
      W->setGeometry(0, 0, W->width(), r.height());
      break;
    case 4:
      W->setGeometry(r.width() - W->width(), 0, W->width(), r.height());
      break;
    case 5:
      W->setGeometry(r);
      break;
    default:
      break;
  }
}

Qt::PenStyle PenStyleOf(int Style) {
  static const Qt::PenStyle styles[] = {Qt::SolidLine,      Qt::DashLine, Qt::DotLine,  Qt::DashDotLine,
                                        Qt::DashDotDotLine, Qt::NoPen,    Qt::SolidLine};
  // Styles outside 0 to 6 draw a solid line.
  return Style >= 0 && Style < 7 ? styles[Style] : Qt::SolidLine;
}

Qt::BrushStyle BrushStyleOf(int Style) {
  static const Qt::BrushStyle styles[] = {Qt::SolidPattern, Qt::NoBrush,         Qt::HorPattern,
                                          Qt::VerPattern,   Qt::FDiagPattern,    Qt::BDiagPattern,
                                          Qt::CrossPattern, Qt::DiagCrossPattern};
  // Here 0 is solid and 1 is no fill; values outside the table fill solidly.
  return Style >= 0 && Style < 8 ? styles[Style] : Qt::SolidPattern;
}

// Pen modes as numbered by the scripts (black, white, nop, not, copy, not
// copy, ..., xor, not xor) to what the painter offers; the rest copy.
QPainter::CompositionMode PenModeOf(int Mode) {
  switch (Mode) {
    case 3:
      return QPainter::RasterOp_NotDestination;
    case 5:
      return QPainter::RasterOp_NotSource;
    case 10:
      return QPainter::RasterOp_SourceOrDestination;
    case 11:
      return QPainter::RasterOp_NotSourceAndNotDestination;
    case 12:
      return QPainter::RasterOp_SourceAndDestination;
    case 13:
      return QPainter::RasterOp_NotSourceOrNotDestination;
    case 14:
      return QPainter::RasterOp_SourceXorDestination;
    case 15:
      return QPainter::RasterOp_NotSourceXorDestination;
    default:
      return QPainter::CompositionMode_SourceOver;
  }
}

void PreparePainter(QPainter& P, const TQELImage& Image) {
  // Modes 0, 1 and 2 have no composition mode of their own. They paint normally, with a black pen,
  // a white pen or no pen; the brush keeps its colour in all three.
  P.setCompositionMode(PenModeOf(Image.PenMode));
  QColor pen = Image.PenColor;
  if (Image.PenMode == 0) pen = Qt::black;
  if (Image.PenMode == 1) pen = Qt::white;
  P.setPen(Image.PenMode == 2 ? QPen(Qt::NoPen) : QPen(pen, 1, PenStyleOf(Image.PenStyle)));
  P.setBrush(QBrush(Image.BrushColor, BrushStyleOf(Image.BrushStyle)));
}

}  // namespace

TScriptWindows::TScriptWindows(QWidget* Owner, TScriptCommandRunner ExecuteCommand, TTextScroller* StatusView)
    : FOwner(Owner), FExecuteCommand(std::move(ExecuteCommand)), FStatusView(StatusView) {}

// The windows go with their registry (their server window): a window whose
// close is running is deleted once control is back in the loop.
TScriptWindows::~TScriptWindows() {
  // The windows are collected before one is deleted, because each deletion fires the destroyed
  // handlers, which erase from FObjects and would upset a loop over it.
  std::vector<QPointer<TQELWindow>> windows;
  for (const auto& [handle, object] : FObjects)
    if (auto* window = qobject_cast<TQELWindow*>(object.data())) windows.emplace_back(window);
  FObjects.clear();
  for (const QPointer<TQELWindow>& window : windows) {
    // The window may have died along with one deleted earlier.
    if (!window) continue;
    if (window->Closing())
      window->deleteLater();
    else
      delete window.data();
  }
}

int32_t TScriptWindows::Register(QObject* Object, int Kind) {
  // Numbers go up with each registration, so a stale handle does not come to name a newer gadget.
  const int32_t handle = FNextHandle++;
  Object->setProperty("qelKind", Kind);
  Object->setProperty("qelHandle", handle);
  FObjects[handle] = Object;
  // Captures the handle and not the object, which is already half destroyed when the signal comes.
  // The registry is the context, so the connection ends with it.
  connect(Object, &QObject::destroyed, this, [this, handle] { FObjects.erase(handle); });
  return handle;
}

// Drops Object and everything inside it from the registry by climbing from each entry towards the
// top. With panel 2 in window 1 and button 3 on the panel, forgetting the panel removes 2 and 3
// and keeps 1. Entries whose object is already gone are dropped as well. Nothing is deleted here.
void TScriptWindows::Forget(QObject* Object) {
  for (auto it = FObjects.begin(); it != FObjects.end();) {
    const QObject* o = it->second.data();
    while (o && o != Object) o = o->parent();
    if (o || !it->second)
      it = FObjects.erase(it);
    else
      ++it;
  }
}

// Watches the parents of aligned gadgets, on which SetAttr installs it. A resize puts each direct
// child with a stored alignment back in place, and the event then goes on as usual.
bool TScriptWindows::eventFilter(QObject* Watched, QEvent* Event) {
  if (Event->type() == QEvent::Resize)
    for (QWidget* child : Watched->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
      if (const int align = child->property("qelAlign").toInt()) ApplyAlign(child, align);
  return QObject::eventFilter(Watched, Event);
}

QObject* TScriptWindows::Find(int32_t Handle) const {
  auto it = FObjects.find(Handle);
  return it == FObjects.end() ? nullptr : it->second.data();
}

// Turns an unknown handle into a script exception, so callers can use the result without a null
// test. Find is the variant that answers null.
QObject* TScriptWindows::Live(int32_t Handle) const {
  QObject* o = Find(Handle);
  if (!o) throw EScriptException("no window or gadget with the handle " + std::to_string(Handle));
  return o;
}

// The first switch takes the tokens whose methods look up the handle themselves or have none yet.
// The others share the lookup between the two switches. Results carry an integer and a string, of
// which a built-in fills the one it returns. A missing argument makes Args.at throw.
TScriptValue TScriptWindows::WindowBuiltin(TScriptRun& Run, uint8_t Token,
                                           const std::vector<TScriptValue>& Args) {
  auto num = [&](size_t i) { return Args.at(i).Int; };
  switch (Token) {
    case tkCreateWindow:
      return {CreateWindow(Args), {}};
    case tkCreateGadget:
      return {CreateGadget(Args), {}};
    case tkDestroyWindow:
      DestroyWindow(num(0));
      return {};
    case tkSetEvent:
      SetEvent(num(0), num(1), Args.at(2).Str);
      return {};
    case tkGetWindowAttr:
      return {GetAttr(Run, num(0), num(1)), {}};
    case tkSetWindowAttr:
      SetAttr(Run, num(0), num(1), num(2));
      return {};
    default:
      break;
  }
  // A bad handle throws here, before the built-in has had any effect.
  QObject* o = Live(num(0));
  QWidget* w = qobject_cast<QWidget*>(o);
  switch (Token) {
    case tkGetWindowText: {
      QString text;
      if (auto* e = qobject_cast<QLineEdit*>(o))
        text = e->text();
      else if (auto* m = qobject_cast<QPlainTextEdit*>(o))
        text = m->toPlainText();
      else if (auto* b = qobject_cast<QAbstractButton*>(o))
        text = b->text();
      else if (auto* c = qobject_cast<QComboBox*>(o))
        text = c->currentText();
      else if (auto* g = qobject_cast<QGroupBox*>(o))
        text = g->title();
      else if (auto* p = qobject_cast<TQELPanel*>(o))
        text = p->Caption;
      else if (auto* l = qobject_cast<QLabel*>(o))
        text = l->text();
      else if (KindOf(o) == gkWindow)
        text = w->windowTitle();
      // Kinds without a text, such as list boxes, grids and images, answer the empty string. The
      // button case also covers check boxes and radio buttons, and the panel case card panels.
      return {0, TypedText(text)};
    }
    case tkSetWindowText: {
      const QString text = Shown(Args.at(1).Str);
      if (auto* e = qobject_cast<QLineEdit*>(o))
        e->setText(text);
      else if (auto* m = qobject_cast<QPlainTextEdit*>(o))
        m->setPlainText(text);
      else if (auto* b = qobject_cast<QAbstractButton*>(o))
        b->setText(text);
      else if (auto* c = qobject_cast<QComboBox*>(o))
        c->setEditText(text);
      else if (auto* g = qobject_cast<QGroupBox*>(o))
        g->setTitle(text);
      else if (auto* p = qobject_cast<TQELPanel*>(o))
        p->Caption = text;
      else if (auto* l = qobject_cast<QLabel*>(o))
        l->setText(text);
      else if (KindOf(o) == gkWindow)
        w->setWindowTitle(text);
      // Painted at once, as a running script may not return to the event loop for a while. It is
      // also what makes a new panel caption appear, since Caption is a plain field.
      if (w) w->repaint();
      return {};
    }
    case tkSetBrush:
    case tkSetPen:
    case tkMoveTo:
    case tkLineTo:
    case tkRectangle:
    case tkTextOut:
      // Draw ignores objects that are not images.
      Draw(Token, o, Args);
      return {};
    default:
      return ListBuiltin(Token, o, Args);
  }
}

int32_t TScriptWindows::CreateWindow(const std::vector<TScriptValue>& Args) {
  auto* window = new TQELWindow(FOwner, FExecuteCommand);
  const int32_t handle = Register(window, gkWindow);
  window->setObjectName(QStringLiteral("QEL%1").arg(handle));
  window->setWindowTitle(Shown(Args.at(0).Str));
  // The arguments after the title are x, y, width and height; the size is that of the inside,
  // without the frame.
  window->setGeometry(Args.at(1).Int, Args.at(2).Int, Args.at(3).Int, Args.at(4).Int);
  window->setEnabled(true);
  // Closing hides the window but deletes it later; its handle and those of its gadgets become
  // invalid already at this point.
  connect(window, &TQELWindow::Closed, this, [this, window] { Forget(window); });
  window->show();
  return handle;
}

// Answers the new handle, 0 when the parent is 0 or cannot hold gadgets, and -1 for an unknown
// kind. A parent handle that is not registered throws instead.
int32_t TScriptWindows::CreateGadget(const std::vector<TScriptValue>& Args) {
  if (Args.at(0).Int == 0) return 0;
  auto* parent = qobject_cast<QWidget*>(Live(Args.at(0).Int));
  if (!parent || !IsWindowed(KindOf(parent))) return 0;
  const int kind = Args.at(1).Int;
  QWidget* g = nullptr;
  switch (kind) {
    case gkLabel:
      g = new QLabel(parent);
      break;
    case gkEdit:
      g = new QLineEdit(parent);
      break;
    case gkMemo:
      g = new QPlainTextEdit(parent);
      break;
    case gkButton:
      g = new QPushButton(parent);
      break;
    case gkCheckBox:
      g = new QCheckBox(parent);
      break;
    case gkRadioButton:
      g = new QRadioButton(parent);
      break;
    case gkListBox:
      g = new QListWidget(parent);
      break;
    case gkComboBox: {
      auto* c = new QComboBox(parent);
      // setEditText, through which the window text is set, has an effect only on an editable box.
      c->setEditable(true);
      c->setMaxVisibleItems(8);
      g = c;
      break;
    }
    case gkGroupBox:
      g = new QGroupBox(parent);
      break;
    case gkPanel:
      g = new TQELPanel(parent);
      break;
    case gkCardPanel:
      g = new TCardPanel(parent);
      break;
    case gkGrid:
      g = new QTableWidget(5, 5, parent);
      break;
    case gkTextView: {
      auto* t = new TTextScroller(parent);
      t->SetBorderSingle(true);
      // A text view takes on the look of the status view as it is at this moment; later changes
      // there are not followed.
      if (FStatusView) {
        t->SetTextFont(FStatusView->TextFont());
        t->SetColorScheme(FStatusView->GetColorScheme());
        t->SetMaxLines(FStatusView->MaxLines());
        t->SetShowGlyphs(FStatusView->ShowGlyphs());
      }
      g = t;
      break;
    }
    case gkImage:
      g = new TQELImage(parent);
      break;
    default:
      // Nothing has been created yet, so there is nothing to free.
      return -1;
  }
  g->setGeometry(Args.at(2).Int, Args.at(3).Int, Args.at(4).Int, Args.at(5).Int);
  // A child added to a window that is already visible stays hidden until it is shown.
  g->show();
  return Register(g, kind);
}

void TScriptWindows::DestroyWindow(int32_t Handle) {
  QObject* o = Live(Handle);
  if (auto* window = qobject_cast<TQELWindow*>(o)) {
    // Goes through closeEvent, so the window's close command runs and the Closed signal clears the
    // registry.
    window->close();
    return;
  }
  // The gadget may be the one whose event is running: it goes from the
  // registry now and is deleted once control is back in the loop.
  Forget(o);
  if (auto* w = qobject_cast<QWidget*>(o)) w->hide();
  o->deleteLater();
}

// Stores the command for an event of a window, button or panel; other gadgets are ignored.
// ControlClick looks the command up at the time of the click, so setting it again replaces the old
// one without touching the connection.
void TScriptWindows::SetEvent(int32_t Handle, int32_t Event, const std::string& Command) {
  QObject* o = Live(Handle);
  TQELWindow* window = nullptr;
  // The climb starts at the object itself, so for a window it ends at once.
  for (QObject* p = o; p && !window; p = p->parent()) window = qobject_cast<TQELWindow*>(p);
  if (!window) return;
  const std::string event = std::to_string(Event);
  if (o == window) {
    window->WindowEvents[event] = Command;
    return;
  }
  auto* button = qobject_cast<QPushButton*>(o);
  auto* panel = qobject_cast<TQELPanel*>(o);
  if (!button && !panel) return;
  window->ControlEvents[std::to_string(Handle)][event] = Command;
  // Stops the card from turning over by itself when clicked.
  if (auto* card = qobject_cast<TCardPanel*>(o)) card->HasEvent = true;
  // A second connection would run the command twice for one click.
  if (o->property("qelClick").toBool()) return;
  o->setProperty("qelClick", true);
  // Holds the window weakly, so that a click arriving after it is gone does nothing.
  QPointer<TQELWindow> target(window);
  auto click = [target, Handle] {
    if (target) target->ControlClick(Handle);
  };
  if (button)
    connect(button, &QPushButton::clicked, window, click);
  else
    connect(panel, &TQELPanel::clicked, window, click);
}

// Each case returns when the attribute fits the gadget's kind. A case that breaks out has met the
// wrong kind and ends, like an unknown number, in the run error below with the result 0.
int32_t TScriptWindows::GetAttr(TScriptRun& Run, int32_t Handle, int32_t Attr) {
  if (Handle == 0) {
    Run.ReportRunError(NoWindowResource);
    return 0;
  }
  QObject* o = Live(Handle);
  auto* w = qobject_cast<QWidget*>(o);
  const int kind = KindOf(o);
  const bool panel = kind == gkPanel || kind == gkCardPanel;
  const bool editor = kind == gkMemo || kind == gkEdit;
  switch (Attr) {
    case 1:
      // Panels and labels paint their background in the Window role, editors in Base, so the role
      // depends on the kind.
      if (panel || kind == gkLabel) return ToColorRef(RoleColor(w, QPalette::Window));
      if (editor) return ToColorRef(RoleColor(w, QPalette::Base));
      break;
    case 2:
      if (panel || kind == gkLabel) return ToColorRef(RoleColor(w, QPalette::WindowText));
      if (editor) return ToColorRef(RoleColor(w, QPalette::Text));
      if (kind == gkImage) return ToColorRef(static_cast<TQELImage*>(w)->FontColor);
      break;
    case 3:
      // Alignment is attribute 3 for everything but labels, which use 4. An object that was never
      // aligned gives 0.
      if (kind != gkLabel) return o->property("qelAlign").toInt();
      break;
    case 4:
      if (kind == gkLabel) return o->property("qelAlign").toInt();
      break;
    case 5:
      if (panel) return static_cast<QFrame*>(w)->frameShape() == QFrame::NoFrame ? 0 : 1;
      if (kind == gkEdit) return static_cast<QLineEdit*>(w)->hasFrame() ? 1 : 0;
      break;
    case 6:
      if (IsWindowed(kind)) return w->isEnabled() ? 1 : 0;
      break;
    case 7:
      return w->isVisible() ? 1 : 0;
    case 8:
      if (kind == gkCheckBox || kind == gkRadioButton)
        return static_cast<QAbstractButton*>(w)->isChecked() ? 1 : 0;
      break;
    case 9:
      if (kind == gkButton) return static_cast<QPushButton*>(w)->isDefault() ? 1 : 0;
      break;
    case 10:
      if (kind == gkButton) return o->property("qelCancel").toBool() ? 1 : 0;
      break;
    case 13:
      if (kind == gkImage) return static_cast<TQELImage*>(w)->Center ? 1 : 0;
      break;
    case 14:
      if (kind == gkImage) return static_cast<TQELImage*>(w)->AutoSize ? 1 : 0;
      break;
    case 20:
      if (kind == gkCardPanel) return static_cast<TCardPanel*>(w)->CardValue();
      break;
    case 21:
      if (kind == gkCardPanel) return static_cast<TCardPanel*>(w)->Inverted ? 1 : 0;
      break;
    default:
      break;
  }
  Run.ReportRunError(InvalidAttribute);
  return 0;
}

// Works like GetAttr: a case returns once it has applied the value, and leaving the switch means
// the attribute does not fit. The kind is tested before each static_cast, which relies on it.
void TScriptWindows::SetAttr(TScriptRun& Run, int32_t Handle, int32_t Attr, int32_t Value) {
  if (Handle == 0) {
    Run.ReportRunError(std::string(NoWindowResource) + ":" + std::to_string(Handle));
    return;
  }
  QObject* o = Live(Handle);
  auto* w = qobject_cast<QWidget*>(o);
  const int kind = KindOf(o);
  const bool panel = kind == gkPanel || kind == gkCardPanel;
  const bool editor = kind == gkMemo || kind == gkEdit;
  const bool on = Value != 0;
  switch (Attr) {
    case 1:
      if (panel || kind == gkLabel || kind == gkCheckBox || kind == gkRadioButton)
        return SetRoleColor(w, QPalette::Window, FromColorRef(Value));
      if (editor) return SetRoleColor(w, QPalette::Base, FromColorRef(Value));
      break;
    case 2:
      if (panel || kind == gkLabel) return SetRoleColor(w, QPalette::WindowText, FromColorRef(Value));
      if (editor) return SetRoleColor(w, QPalette::Text, FromColorRef(Value));
      if (kind == gkImage) {
        static_cast<TQELImage*>(w)->FontColor = FromColorRef(Value);
        return;
      }
      break;
    case 3:
    case 4:
      // Attribute 4 must meet a label and 3 something else: 3 on a button gives false == false and
      // passes, 4 on a button gives true == false and fails.
      if ((Attr == 4) == (kind == gkLabel) && kind != gkWindow) {
        // The parent is watched for resizes. Installing the same filter again does not add a
        // second one, so repeated calls do no harm.
        if (QWidget* parent = w->parentWidget()) parent->installEventFilter(this);
        return ApplyAlign(w, Value);
      }
      break;
    case 5:
      if (panel) return static_cast<QFrame*>(w)->setFrameShape(on ? QFrame::Box : QFrame::NoFrame);
      if (kind == gkEdit) return static_cast<QLineEdit*>(w)->setFrame(on);
      break;
    case 6:
      // A window's enabled state can be read through GetAttr but is not set here.
      if (IsWindowed(kind) && kind != gkWindow) return w->setEnabled(on);
      break;
    case 7:
      return w->setVisible(on);
    case 8:
      if (kind == gkCheckBox || kind == gkRadioButton)
        return static_cast<QAbstractButton*>(w)->setChecked(on);
      break;
    case 9:
      if (kind == gkButton) return static_cast<QPushButton*>(w)->setDefault(on);
      break;
    case 10:
      if (kind == gkButton) {
        o->setProperty("qelCancel", on);
        return;
      }
      break;
    case 11:
    case 12:
      // Attribute 11 takes 0 or 1, attribute 12 takes 0 to 5; other values are reported as
      // invalid.
      if (kind == gkWindow && (Attr == 12 ? Value >= 0 && Value <= 5 : Value == 0 || Value == 1)) {
        // Both values are remembered on the window, because a change of either one rebuilds the
        // flags from the two together.
        o->setProperty(Attr == 11 ? "qelPlacement" : "qelBorder", Value);
        const bool child = o->property("qelPlacement").toInt() == 1;
        Qt::WindowFlags flags = Qt::Window;
        // A border that was never set counts as 4, which makes a tool window, as does 5.
        switch (o->property("qelBorder").isValid() ? o->property("qelBorder").toInt() : 4) {
          case 0:
            flags = Qt::Window | Qt::FramelessWindowHint;
            break;
          case 1:
          case 2:
            flags = Qt::Window;
            break;
          case 3:
            flags = Qt::Dialog;
            break;
          default:
            flags = Qt::Tool;
            break;
        }
        // setParent hides a widget and may move it, so its visibility and geometry are saved here
        // and put back afterwards.
        const bool shown = w->isVisible();
        const QRect geometry = w->geometry();
        if (child) {
          // Placement 1 puts the window inside the owner's top-level window as a plain child; the
          // border flags then have no effect.
          w->setParent(FOwner ? FOwner->window() : nullptr, Qt::Widget);
        } else {
          w->setParent(FOwner, flags | Qt::WindowStaysOnTopHint);
        }
        w->setGeometry(geometry);
        if (shown) w->show();
        return;
      }
      break;
    case 13:
    case 14:
      if (kind == gkImage) {
        auto* image = static_cast<TQELImage*>(w);
        (Attr == 13 ? image->Center : image->AutoSize) = on;
        // Resizes the gadget to its picture if AutoSize is now on, and repaints it at its new
        // position.
        image->PictureChanged();
        return;
      }
      break;
    case 20:
      if (kind == gkCardPanel) return static_cast<TCardPanel*>(w)->SetCardValue(Value);
      break;
    case 21:
      if (kind == gkCardPanel) {
        static_cast<TCardPanel*>(w)->Inverted = on;
        return;
      }
      break;
    default:
      break;
  }
  Run.ReportRunError(InvalidAttribute);
}

// Serves the gadgets that hold lines or items, and images for loading and saving. At most one of
// the casts below succeeds, so each token simply tries those it supports.
TScriptValue TScriptWindows::ListBuiltin(uint8_t Token, QObject* Object,
                                         const std::vector<TScriptValue>& Args) {
  auto* list = qobject_cast<QListWidget*>(Object);
  auto* combo = qobject_cast<QComboBox*>(Object);
  auto* memo = qobject_cast<QPlainTextEdit*>(Object);
  auto* view = qobject_cast<TTextScroller*>(Object);
  auto* image = qobject_cast<TQELImage*>(Object);
  // Text views and images count as 0, so index finds no item in them.
  const int count = list    ? list->count()
                    : combo ? combo->count()
                    : memo  ? static_cast<int>(MemoLines(memo).size())
                            : 0;
  auto text = [&](size_t i) { return Shown(Args.at(i).Str); };
  // Item n from 1 to an index; -1 past the range (Last: the count itself).
  auto index = [&](int32_t n, bool AllowEnd) {
    // With three items, 1 to 3 become 0 to 2. A 4 is accepted for an insert, where it means after
    // the last item, and refused otherwise; 0 is refused as well.
    const int i = n - 1;
    return i >= 0 && (i < count || (AllowEnd && i == count)) ? i : -1;
  };
  switch (Token) {
    case tkListAppend:
      if (list) list->addItem(text(1));
      if (combo) combo->addItem(text(1));
      if (memo) memo->appendPlainText(text(1));
      // The view gets the script's bytes as they are, unlike the other gadgets, which get
      // converted text.
      if (view) view->Add(Args.at(1).Str);
      return {1, {}};
    case tkListInsert: {
      // Gadgets without lines answer 1, so 0 stands for a position out of range.
      if (!list && !combo && !memo) return {1, {}};
      const int i = index(Args.at(1).Int, true);
      if (i < 0) return {0, {}};
      if (list) list->insertItem(i, text(2));
      if (combo) combo->insertItem(i, text(2));
      if (memo) {
        // A memo is one text, so it is split into lines, changed and set again as a whole.
        QStringList lines = MemoLines(memo);
        lines.insert(i, text(2));
        SetMemoLines(memo, lines);
      }
      return {1, {}};
    }
    case tkListDelete: {
      if (!list && !combo && !memo) return {1, {}};
      const int i = index(Args.at(1).Int, false);
      if (i < 0) return {0, {}};
      // takeItem hands the item over to the caller, who has to delete it.
      if (list) delete list->takeItem(i);
      if (combo) combo->removeItem(i);
      if (memo) {
        QStringList lines = MemoLines(memo);
        lines.removeAt(i);
        SetMemoLines(memo, lines);
      }
      return {1, {}};
    }
    case tkListGet: {
      if (!list && !combo && !memo) return {};
      const int i = index(Args.at(1).Int, false);
      // Insert and delete answer 0 for a bad position; reading from one ends in a script
      // exception.
      if (i < 0) throw EScriptException("list index out of bounds (" + std::to_string(Args.at(1).Int) + ")");
      const QString item = list ? list->item(i)->text() : combo ? combo->itemText(i) : MemoLines(memo).at(i);
      return {0, TypedText(item)};
    }
    case tkListCount:
      return {count, {}};
    case tkListSelection:
      // Qt's -1 for no current row becomes 0, and the first row becomes 1.
      if (list) return {list->currentRow() + 1, {}};
      if (memo) {
        const QTextCursor c = memo->textCursor();
        // Start and length share one number: a selection of 5 characters from position 3 gives 3 *
        // 256 + 5 = 773. Lengths below 256 can be taken apart again.
        return {c.selectionStart() * 256 + (c.selectionEnd() - c.selectionStart()), {}};
      }
      return {};
    case tkListSearch:
      // Compares whole items, ignoring case, and answers the position of the first match or 0. A
      // memo leaves the loop at once and gives 0.
      for (int i = 0; i < count && (list || combo); ++i) {
        const QString item = list ? list->item(i)->text() : combo->itemText(i);
        if (item.compare(text(1), Qt::CaseInsensitive) == 0) return {i + 1, {}};
      }
      return {};
    case tkListClear:
      if (list) list->clear();
      if (combo) combo->clear();
      if (memo) memo->clear();
      if (view) view->Clear();
      return {};
    case tkLoadFromFile: {
      QStringList lines;
      // A file that cannot be read leaves the gadget's lines as they were.
      if ((list || memo) && ReadLines(Args.at(1).Str, lines)) {
        if (list) {
          list->clear();
          list->addItems(lines);
        }
        if (memo) SetMemoLines(memo, lines);
      }
      if (image) image->LoadPicture(QString::fromStdString(Args.at(1).Str));
      return {};
    }
    case tkSaveToFile:
      if (list) {
        QStringList lines;
        for (int i = 0; i < list->count(); ++i) lines << list->item(i)->text();
        WriteLines(Args.at(1).Str, lines);
      }
      if (memo) WriteLines(Args.at(1).Str, MemoLines(memo));
      if (image) image->SavePicture(QString::fromStdString(Args.at(1).Str));
      return {};
    default:
      return {};
  }
}

// Brush, pen and move only store their values in the image; line, rectangle and text paint with
// them on its picture. The state lives in the image because each painting call makes a new
// painter.
void TScriptWindows::Draw(uint8_t Token, QObject* Object, const std::vector<TScriptValue>& Args) {
  auto* image = qobject_cast<TQELImage*>(Object);
  if (!image) return;
  auto num = [&](size_t i) { return Args.at(i).Int; };
  switch (Token) {
    case tkSetBrush:
      image->BrushColor = FromColorRef(num(2));
      image->BrushStyle = num(1);
      return;
    case tkSetPen:
      image->PenColor = FromColorRef(num(2));
      image->PenStyle = num(1);
      // Only the low byte counts: 263 sets mode 7.
      image->PenMode = num(3) & 255;
      return;
    case tkMoveTo:
      image->PenPos = QPoint(num(1), num(2));
      return;
    default:
      break;
  }
  {
    // Picture makes a white picture on first use. The painter has its own block, so it has
    // finished before the gadget is asked to repaint.
    QPainter p(&image->Picture());
    PreparePainter(p, *image);
    if (Token == tkLineTo) {
      const QPoint to(num(1), num(2));
      p.drawLine(image->PenPos, to);
      // The next line starts here: a move to 10,10 and lines to 50,10 and 50,40 draw two joined
      // sides.
      image->PenPos = to;
    } else if (Token == tkRectangle) {
      // The right and bottom edges are outside, as the scripts expect.
      p.drawRect(QRect(num(1), num(2), num(3) - num(1) - 1, num(4) - num(2) - 1));
    } else if (Token == tkTextOut) {
      const QString text = Shown(Args.at(4).Str);
      const QFontMetrics m(p.font());
      // Alignment flags: 2 right, 6 centre; 8 bottom, 24 base line.
      const int flags = num(3);
      int x = num(1), y = num(2);
      // Centre contains the bit for right, so it must be tested first and in full. For a text 40
      // wide at x = 100, flags 6 start it at 80, flags 2 at 60 and flags 0 at 100.
      if ((flags & 6) == 6)
        x -= m.horizontalAdvance(text) / 2;
      else if (flags & 2)
        x -= m.horizontalAdvance(text);
      // The same order for the height: 24 contains the 8. Subtracting the ascent puts the base
      // line exactly on the given y, since it is added back when the text is drawn.
      if ((flags & 24) == 24)
        y -= m.ascent();
      else if (flags & 8)
        y -= m.height();
      const QRect box(x, y, m.horizontalAdvance(text), m.height());
      // Style 1 is the empty brush, which leaves the picture visible behind the text.
      if (image->BrushStyle != 1) p.fillRect(box, image->BrushColor);
      p.setPen(image->FontColor);
      // drawText takes the base line's position, while y is the top of the box.
      p.drawText(QPoint(x, y + m.ascent()), text);
    }
  }
  image->update();
}

}  // namespace vemba
