/*
 * Shows each page the fetcher delivers for a conversation form in a scrolling panel at its top. A
 * host object, child of the form, registers a receiver window; a finished fetch arrives there and
 * fills the panel, which is made on the first page and reused after that. A left click on the
 * panel opens the links window, and the address chosen goes back to the form's window as a
 * "/fetch" command. The services are one set shared by all hosts, and the panel is looked up at
 * each use instead of being held by pointer.
 */
#include "channels/ui/motd_panel.h"

#include "channels/ui/childwin_form.h"
#include "server/fetch_record.h"
#include "textview/ui/digital_panel.h"

#include <QAction>
#include <QEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace vemba {
namespace {

constexpr std::size_t MaxMotdUrlLength = 160;

TMotdPanelServices& Services() {
  static TMotdPanelServices services;
  return services;
}

// Asks the service anew on every call, so changed options count from the next use; without the
// service the struct's defaults apply.
TMotdScrollSettings Settings() { return Services().Settings ? Services().Settings() : TMotdScrollSettings{}; }

}  // namespace

void SetMotdPanelServices(TMotdPanelServices Services_) { Services() = std::move(Services_); }

// With 2 the result is spNormal, while 5 and above pass through until spIdle caps them.
int MotdScrollPriority(int Value) {
  return Value >= 5 ? std::min(Value, int(TScrollPriority::spIdle)) : int(TScrollPriority::spNormal);
}

TMotdPanelHost::TMotdPanelHost(TMessageWindowForm& Form) : QObject(&Form), FForm(Form), FKey(&Form.Window()) {
  setObjectName(QStringLiteral("MotdPanelHost"));
  MotdPopupmenu = new QMenu(&Form);
  Closelink1 = MotdPopupmenu->addAction(QStringLiteral("Close Link"));
  SetFetchOptions1 = MotdPopupmenu->addAction(QStringLiteral("Options..."));
  connect(Closelink1, &QAction::triggered, this, [this] { GuardedCall([this] { Closelink1Click(); }); });
  connect(SetFetchOptions1, &QAction::triggered, this,
          [this] { GuardedCall([this] { SetFetchOptions1Click(); }); });
  // The record is borrowed: it is read during the message and not freed here.
  FReceiver = AllocateHWnd([this](UINT Msg, WPARAM, LPARAM lParam) -> LRESULT {
    if (Msg == WM_FETCHDONE && lParam != 0) ShowMotdPanel(*reinterpret_cast<const TFetchRecord*>(lParam));
    return 0;
  });
  SetFetchReceiver(&Form.Window(), FReceiver);
  Form.installEventFilter(this);
}

// The host dies as a child of the form, when the form's own part is already destroyed, so FKey is
// used in place of FForm.Window(). The receiver is unregistered before its handle is destroyed.
TMotdPanelHost::~TMotdPanelHost() {
  SetFetchReceiver(FKey, NullWindow);
  DeallocateHWnd(FReceiver);
}

TDigitalPanel* TMotdPanelHost::Panel() const {
  // The panel class has no meta-object of its own: found by name and type.
  for (QObject* child : FForm.children())
    if (child->objectName() == QLatin1String("motdpanel"))
      if (auto* panel = dynamic_cast<TDigitalPanel*>(child)) return panel;
  return nullptr;
}

void TMotdPanelHost::ApplySettings(TDigitalPanel& Panel, const TMotdScrollSettings& S) {
  Panel.SetScrollDelay(std::max(1, S.Delay));
  Panel.SetScrollIncrement(std::max(1, S.Step));
  Panel.SetSmoothScroll(S.Smooth);
}

void TMotdPanelHost::ShowMotdPanel(const TFetchRecord& Record) {
  if (!Record.Stream) return;
  // The order matters: after pages A and then B, FPreviousUrl is A and FCurrentUrl is B. After the
  // first page FPreviousUrl is empty.
  FPreviousUrl = FCurrentUrl;
  FCurrentUrl = Record.Url.substr(0, MaxMotdUrlLength);
  // ExtractLinks takes the stream by non-const reference, so it works on a copy and the record
  // stays unchanged.
  std::string stream = *Record.Stream;
  auto links = std::make_unique<TStringList>();
  const std::string text = Services().ExtractLinks ? Services().ExtractLinks(FCurrentUrl, stream, *links)
                                                   : std::string(stream.c_str());
  TDigitalPanel* panel = Panel();
  if (!panel) {
    panel = new TDigitalPanel(&FForm);
    panel->setObjectName(QStringLiteral("motdpanel"));
    panel->SetCaption("");
    panel->SetAlignment(Qt::AlignLeft);
    panel->SetFixedDigits(-1);
    ApplySettings(*panel, Settings());
    panel->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(panel, &QWidget::customContextMenuRequested, this,
            [this, panel](const QPoint& At) { MotdPopupmenu->popup(panel->mapToGlobal(At)); });
    panel->installEventFilter(this);
    if (auto* outer = qobject_cast<QVBoxLayout*>(FForm.layout())) outer->insertWidget(0, panel);
    panel->show();
  }
  // The panel takes ownership of the links together with the text; MotdPanelClick reads them back
  // from it.
  panel->SetScrollText(text, std::move(links));
  panel->SetAutoScroll(true);
}

void TMotdPanelHost::MotdPanelClick() {
  TDigitalPanel* panel = Panel();
  if (!panel || !Services().ChooseLink) return;
  const TStringList none;
  // The links window's loop may let the form close: this host goes with it.
  QPointer<TMessageWindowForm> form = &FForm;
  // Once this call returns, only locals are used, because the members may be gone with the host.
  const std::string address =
      Services().ChooseLink(&FForm, panel->Links() ? *panel->Links() : none, FPreviousUrl);
  if (form && !address.empty()) form->Window().HandleInput("/fetch " + address, false);
}

// Deletion is deferred, so the panel stays a child of the form for a while. Clearing its name
// hides it from Panel(), and a page arriving meanwhile gets a new panel.
void TMotdPanelHost::Closelink1Click() {
  if (TDigitalPanel* panel = Panel()) {
    panel->SetAutoScroll(false);
    panel->deleteLater();
    panel->setObjectName(QString());
    panel->hide();
  }
}

void TMotdPanelHost::SetFetchOptions1Click() {
  if (!Services().EditOptions || !Services().EditOptions(&FForm)) return;
  TDigitalPanel* panel = Panel();
  if (!panel) return;
  // Read after the dialog, so the values just confirmed are the ones applied, while the scrolling
  // is stopped.
  const TMotdScrollSettings s = Settings();
  panel->SetAutoScroll(false);
  ApplySettings(*panel, s);
  panel->SetScrollPriority(TScrollPriority(MotdScrollPriority(s.Priority)));
  panel->SetAutoScroll(true);
}

bool TMotdPanelHost::eventFilter(QObject* Watched, QEvent* Event) {
  TDigitalPanel* panel = Panel();
  if (panel && Watched == panel && Event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(Event)->button() == Qt::LeftButton) {
    GuardedCall([this] { MotdPanelClick(); });
    return true;
  }
  // Activation resumes the scrolling whatever AutoPause says; the option governs only the stop.
  // The event still goes on to the form.
  if (panel && Watched == &FForm && Event->type() == QEvent::ActivationChange) {
    if (FForm.isActiveWindow())
      panel->SetAutoScroll(true);
    else if (Settings().AutoPause)
      panel->SetAutoScroll(false);
  }
  return QObject::eventFilter(Watched, Event);
}

TMotdPanelHost* AttachMotdPanel(TMessageWindowForm& Form) {
  if (TMotdPanelHost* host = MotdPanelHostOf(Form)) return host;
  return new TMotdPanelHost(Form);
}

// The host class declares no Q_OBJECT, so it is found by dynamic_cast and not qobject_cast.
TMotdPanelHost* MotdPanelHostOf(const TMessageWindowForm& Form) {
  for (QObject* child : Form.children())
    if (auto* host = dynamic_cast<TMotdPanelHost*>(child)) return host;
  return nullptr;
}

}  // namespace vemba
