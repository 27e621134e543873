/*
 * Runs downloads, each in a small window of its own, and starts the mapped program on finished
 * files the user asked for. FetchUrl plans the fetch, asks for a file name if needed, opens a
 * TURLFetcher and starts its session, whose events then update the labels. Finished files are
 * reported to the hidden window from FetchFinishedWindow. UserFiles links the two ends: a name
 * goes in before the start and comes out when the file is done or the start throws.
 */
#include "services/ui/fetch_window.h"

#include "platform/programs.h"
#include "platform/prompts.h"
#include "services/url.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <set>

namespace vemba {

namespace {
QString Q(const std::string& S) { return QString::fromUtf8(S.data(), static_cast<int>(S.size())); }

// A QPointer turns null when the host window is destroyed, so later fetch windows simply open
// without a parent.
QPointer<QWidget>& FetchParent() {
  static QPointer<QWidget> parent;
  return parent;
}
TServerLinkFactory& LinkFactory() {
  static TServerLinkFactory factory;
  return factory;
}
// The files whose download the user started: only they get the mapped
// program.
std::set<std::string>& UserFiles() {
  static std::set<std::string> files;
  return files;
}
}  // namespace

TURLFetcher::TURLFetcher(QWidget* Parent, TServerLinkFactory Factory)
    : QWidget(Parent, Qt::Window | Qt::WindowStaysOnTopHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint),
      Session(
          [this] {
            // These handlers are made before the constructor body creates the labels. They capture
            // this and read the label pointers only when an event fires, so the session must not
            // raise one during construction.
            TFetchSession::TEvents e;
            e.Progress = [this](const std::string& Status, const std::string& Cps) {
              StatusLabel->setText(Q(Status));
              CPSLabel->setText(Q(Cps));
            };
            // A finished download stays to say what arrived.
            e.Close = [this] {
              // The event comes from Session, a member of this window. Deleting at once would
              // destroy the session in the middle of its own call, hence deleteLater.
              if (!FKeepOpen) deleteLater();
            };
            e.Error = [this](const std::string& Line) {
              StatusLabel->setText(Q(Line));
              if (OnError) OnError(Line);
            };
            e.Arrived = [this](const std::string& Summary) {
              // Must be set before Close is raised, or the window would vanish with its summary.
              FKeepOpen = true;
              StatusLabel->setText(Q(Summary));
              CPSLabel->clear();
              Cancel->setText(QStringLiteral("Close"));
            };
            return e;
          }(),
          std::move(Factory)) {
  // With this flag close() also disposes of the window.
  setAttribute(Qt::WA_DeleteOnClose);
  setObjectName(QStringLiteral("URLFetcher"));
  setWindowTitle(QStringLiteral("VEMBA Fetch"));
  resize(395, 54);
  auto* layout = new QVBoxLayout(this);
  UrlLabel = new QLabel(this);
  UrlLabel->setFixedWidth(369);
  layout->addWidget(UrlLabel);
  auto* row = new QHBoxLayout;
  StatusLabel = new QLabel(QStringLiteral("0 bytes read"), this);
  CPSLabel = new QLabel(QStringLiteral("0 cps"), this);
  CPSLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  Cancel = new QPushButton(QStringLiteral("Cancel"), this);
  row->addWidget(StatusLabel, 1);
  row->addWidget(CPSLabel);
  row->addWidget(Cancel);
  layout->addLayout(row);
  connect(Cancel, &QPushButton::clicked, this, [this] { GuardedCall([this] { CancelClick(); }); });
}

TURLFetcher::~TURLFetcher() = default;

bool TURLFetcher::StartFetch(HWND NotifyWindow, const std::string& Url, const std::string& FileName) {
  UrlLabel->setText(Q("Loading: " + Url));
  return Session.StartFetch(NotifyWindow, Url, FileName);
}

void TURLFetcher::CancelClick() {
  // Lets a Close event raised by Cancel() dispose of the window. Once the session has finished,
  // the same button only closes.
  FKeepOpen = false;
  if (!Session.Finished()) Session.Cancel();
  close();
}

void SetFetchWindowParent(QWidget* Parent) { FetchParent() = Parent; }
void SetFetchLinkFactory(TServerLinkFactory Factory) { LinkFactory() = std::move(Factory); }

HWND FetchFinishedWindow() {
  static HWND window = NullWindow;
  // The cached handle is checked on each call, and a window that is gone is replaced by a new one.
  if (window != NullWindow && IsWindow(window)) return window;
  window = AllocateHWnd([](UINT Msg, WPARAM, LPARAM lParam) -> LRESULT {
    if (Msg != WM_FETCHDONE || lParam == 0) return 0;
    const std::string file = *reinterpret_cast<const std::string*>(lParam);
    // Removing the name is also the test: a file not recorded is ignored, and a recorded one runs
    // its program once per request.
    if (UserFiles().erase(file) == 0) return 0;
    // The map is asked again: it may have changed during the download.
    std::string program, folder;
    // "/dl/a.zip" is looked up as "a.zip". Without a slash, npos + 1 wraps to 0 and the whole name
    // is used.
    LookUpFetchExtMap(file.substr(file.rfind('/') + 1), program, folder);
    if (program.empty()) return 0;
    const int rc = StartProgram(program, {file});
    if (rc < 32) Prompts().ShowMessage("Unable to run program. Error " + std::to_string(rc));
    return 0;
  });
  return window;
}

bool FetchUrl(const TFetchRequester& Sender, const std::string& Url) {
  TFetchPlan plan;
  std::string error;
  if (!PlanFetch(Url, plan, error)) {
    if (Sender.ErrorLine) Sender.ErrorLine(error);
    return false;
  }
  if (plan.ToFile && plan.Ask) {
    TFileDialogRequest request;
    request.Title = "Rename target file";
    request.FileName = plan.FileName;
    std::string chosen;
    // No window exists yet, so a cancelled or empty choice leaves nothing to undo.
    if (!Prompts().SaveFileName(request, chosen) || chosen.empty()) return false;
    plan.FileName = chosen;
  }
  auto* window = new TURLFetcher(FetchParent(), LinkFactory());
  window->OnError = Sender.ErrorLine;
  if (FetchOptions.FetchMin)
    window->showMinimized();
  else
    window->show();
  const HWND notify = plan.ToFile ? FetchFinishedWindow() : Sender.PageReceiver;
  try {
    // Recorded before the start, so that even a very quick finish finds the name. A file with no
    // mapped program at this point is not recorded, and a mapping added during the download will
    // not run for it.
    if (plan.ToFile && Sender.ByUser && !plan.Program.empty()) UserFiles().insert(plan.FileName);
    if (!window->StartFetch(notify, Url, plan.FileName)) return false;
    NoteFetchStarted(Url);
    return true;
  } catch (const std::exception&) {
    // Undoes the steps above; erasing a name that was never recorded does no harm.
    UserFiles().erase(plan.FileName);
    LastFetchUrl().clear();
    delete window;
    return false;
  }
}

}  // namespace vemba
