/*
 * Shows the server window's channel list and connects its panel to the window. The model holds a
 * reference to the window's vector of entries, and a list row is simply an index into it. Code
 * that replaces the entries must therefore call ChannelListChanged, which resets the model and
 * refreshes the header and the Join item. The delegate takes the raw entry from the model and
 * splits it into columns itself. Menu items and double clicks hand the selected row and a command
 * prefix to the window.
 */
#include "server/ui/chanlist_form.h"

#include "platform/text.h"
#include "server/chanlist.h"
#include "textview/line_codes.h"

#include <QApplication>
#include <QMimeData>
#include <QPainter>

namespace vemba {

namespace {

const QColor Maroon(0x80, 0, 0);
const QColor Teal(0, 0x80, 0x80);

}  // namespace

int TChannelListModel::rowCount(const QModelIndex& Parent) const {
  // The list is flat: a valid parent is an entry, and entries have no children.
  return Parent.isValid() ? 0 : int(FItems.size());
}

const std::string& TChannelListModel::Entry(int Row) const {
  // Static because a reference is returned; a temporary would be gone before the caller read it. A
  // reference to a real entry lasts only until the window's list changes.
  static const std::string blank = " ";
  return Row >= 0 && size_t(Row) < FItems.size() ? FItems[size_t(Row)] : blank;
}

QVariant TChannelListModel::data(const QModelIndex& Index, int Role) const {
  if (!Index.isValid() || Role != Qt::DisplayRole) return {};
  const std::string& entry = Entry(Index.row());
  // Drops a single leading space, so " #qt" shows as "#qt"; any other first character stays. The
  // empty test comes first so that entry[0] is read only when it exists.
  return DisplayText(entry.empty() || entry[0] != ' ' ? entry : entry.substr(1));
}

Qt::ItemFlags TChannelListModel::flags(const QModelIndex& Index) const {
  const Qt::ItemFlags base = QAbstractListModel::flags(Index);
  return Index.isValid() ? base | Qt::ItemIsDragEnabled : base;
}

QMimeData* TChannelListModel::mimeData(const QModelIndexList& Indexes) const {
  std::string name;
  // Only the first dragged row counts. A null result makes the view start no drag.
  if (Indexes.isEmpty() || !ChannelNameOfEntry(Entry(Indexes.first().row()), name)) return nullptr;
  auto* data = new QMimeData;
  data->setText(DisplayText(name));
  const std::string& entry = Entry(Indexes.first().row());
  // The entry goes out as its raw bytes, without the display conversion used for the text form.
  data->setData(ChannelListEntryMime, QByteArray(entry.data(), qsizetype(entry.size())));
  return data;
}

void TChannelListModel::Reload() {
  // The vector is changed outside the model, so no row-level signals were sent. A full reset makes
  // the view read everything again, and it drops the selection.
  beginResetModel();
  endResetModel();
}

QSize TChannelListDelegate::sizeHint(const QStyleOptionViewItem& Option, const QModelIndex& Index) const {
  (void)Index;
  // A fixed width of 222 + 400 = 622 pixels spares measuring the text of each entry.
  return QSize(TopicLeft + 400, Option.fontMetrics.height() + 2);
}

void TChannelListDelegate::paint(QPainter* Painter, const QStyleOptionViewItem& Option,
                                 const QModelIndex& Index) const {
  // Valid only while the view uses TChannelListModel directly; with a proxy model in between, the
  // cast would be wrong.
  const auto* model = static_cast<const TChannelListModel*>(Index.model());
  const TChannelListEntryParts parts = SplitChannelListEntry(model->Entry(Index.row()));
  const QRect r = Option.rect;
  const bool selected = Option.state & QStyle::State_Selected;
  Painter->save();
  Painter->fillRect(r, selected ? Option.palette.highlight() : Option.palette.base());
  QColor pen = selected ? Option.palette.highlightedText().color() : Option.palette.text().color();
  // A marked entry stays maroon when it is selected without focus. Only selected and focused
  // together does it take the highlight's text colour.
  if (parts.Marked && !(Option.state & QStyle::State_HasFocus && selected)) pen = Maroon;
  Painter->setPen(pen);
  const QFontMetrics metrics(Option.font);
  // Centres ascent plus descent in the row: height 20, ascent 12 and descent 4 put the baseline at
  // 14, which leaves 2 pixels above and below.
  const int baseline = r.top() + (r.height() + metrics.ascent() - metrics.descent()) / 2;
  Painter->drawText(r.left() + NameLeft, baseline, DisplayText(parts.Name));
  const QString count = "(" + DisplayText(parts.Count) + ")";
  Painter->drawText(r.left() + CountRight - metrics.horizontalAdvance(count), baseline, count);
  // DrawChannelListText: the codes are not drawn, each run advances the pen.
  int x = r.left() + TopicLeft;
  for (const TChannelTextRun& run : ChannelListTextRuns(parts.Topic)) {
    // Each run starts from the row's font, so bold or underline does not carry over to the next.
    QFont font = Option.font;
    font.setBold(run.Bold);
    font.setUnderline(run.Underline);
    Painter->setFont(font);
    Painter->setPen(run.Colour == TChannelTextColour::Maroon ? Maroon
                    : run.Colour == TChannelTextColour::Teal ? Teal
                                                             : pen);
    const QString text = DisplayText(run.Text);
    Painter->drawText(x, baseline, text);
    // Measured with the run's own font, since bold text can be wider than plain.
    x += QFontMetrics(font).horizontalAdvance(text);
    // What follows would start beyond the row's right edge, so long topics cost no further
    // drawing.
    if (x > r.right()) break;
  }
  Painter->restore();
}

}  // namespace vemba

// --- The server window form's channel list panel ------------------------------------

#include "platform/messages.h"
#include "platform/prompts.h"
#include "server/chanlist_filter.h"
#include "server/ui/chanlist_dialog.h"
#include "server/ui/servwin_form.h"

#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QProgressBar>
#include <QSplitter>

namespace vemba {

namespace {

// A channel list file's outcome: the message box of a failure.
void ReportListFile(const std::string& Problem) {
  if (!Problem.empty()) Prompts().ShowMessage(Problem);
}

constexpr int PanelWidth = 160;

}  // namespace

void TServerWindowForm::BuildChannelList() {
  ChannelListMenu = new QMenu(this);
  auto item = [this](const char* Caption, auto Handler) {
    QAction* action = ChannelListMenu->addAction(Caption);
    connect(action, &QAction::triggered, this, [Handler] { GuardedCall(Handler); });
    return action;
  };
  TServerWindow& s = *FServer;
  auto onSelection = [this, &s](const char* Command) {
    // The selection is read when the item is triggered, not when the menu is built. With no row
    // selected, RunOnChannel receives -1.
    return [this, &s, Command] { s.RunOnChannel(ChannelListSelection(), Command); };
  };
  ZoomChannelList1 = item("Zoom Channel List", [this] { ZoomChannelListClick(); });
  ZoomChannelList1->setCheckable(true);
  item("Channel List Filter...", [this, &s] {
    if (EditChannelListFilter(s, s.FListMinMembers, s.FListMaxMembers, s.FListChannelMask, s.FListTopicMask,
                              this))
      ChannelListChanged(false);
  });
  item("Reload Channel List", [&s] { s.ListBtnClick(); });
  ChannelListMenu->addSeparator();
  JoinChannel1 = item("Join Channel", onSelection("/JOIN "));
  JoinChannel1->setEnabled(false);
  item("List people on channel", onSelection("/WHO "));
  item("Report channel mode", onSelection("/MODE "));
  ChannelListMenu->addSeparator();
  item("Load Channel List", [this, &s] {
    // Read into a local list first, so a failed load leaves the current channels in place.
    std::vector<std::string> lines;
    const std::string problem = LoadChannelListFile(s.FNetworkName, lines);
    ReportListFile(problem);
    if (!problem.empty()) return;
    s.ChannelListItems = std::move(lines);
    s.ChannelListHeader = std::to_string(s.ChannelListItems.size()) + " Channels";
    ChannelListChanged(true);
  });
  item("Save Channel List",
       [&s] { ReportListFile(SaveChannelListFile(s.FNetworkName, s.ChannelListItems)); });
  ChannelListMenu->addSeparator();
  QAction* clear = item("Clear", [&s] { s.ClearChannelList(); });
  clear->setObjectName("Clear1");

  ChannelList->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(ChannelList, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& At) { ChannelListMenu->popup(ChannelList->viewport()->mapToGlobal(At)); });
  // Belongs to the current selection model, so the view's model must be set before this runs;
  // setting another later would replace the selection model and lose this connection.
  connect(ChannelList->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          [this] { GuardedCall([this] { ChannelListClick(); }); });
  connect(ChannelList, &QAbstractItemView::doubleClicked, this,
          [this, &s] { GuardedCall([this, &s] { s.RunOnChannel(ChannelListSelection(), "/JOIN "); }); });
}

int TServerWindowForm::ChannelListSelection() const {
  const QModelIndexList rows = ChannelList->selectionModel()->selectedRows();
  return rows.isEmpty() ? -1 : rows.first().row();
}

void TServerWindowForm::ChannelListClick() { JoinChannel1->setEnabled(ChannelListSelection() >= 0); }

void TServerWindowForm::ZoomChannelListClick() {
  // Qt toggles a checkable action before it emits triggered, so this is already the new state.
  if (ZoomChannelList1->isChecked()) {
    ServerMessagePanel->hide();
    ChannelListPanel->show();
  } else {
    ServerMessagePanel->show();
    ChannelListPanel->show();
    const int total = Splitter1->width();
    // With a width of 800 and a handle of 5, the messages get 635 and the list 160. The lower
    // bound of 0 covers a splitter narrower than the panel.
    Splitter1->setSizes({std::max(0, total - PanelWidth - Splitter1->handleWidth()), PanelWidth});
  }
}

void TServerWindowForm::ChannelListProgress(int Position, int Maximum) {
  // A negative maximum means there is no progress to show any more.
  if (Maximum < 0) {
    ProgressPanel->hide();
    return;
  }
  if (ProgressGauge->maximum() != Maximum) ProgressGauge->setRange(0, Maximum);
  // QProgressBar ignores a value outside its range, so position 1050 of 1000 is shown as 1000
  // instead of leaving the bar where it was.
  ProgressGauge->setValue(std::min(Position, Maximum));
  ProgressPanel->show();
}

void TServerWindowForm::ChannelListChanged(bool Show) {
  ChannelListModel->Reload();
  ChannelsHeaderPane->setText(DisplayText(FServer->ChannelListHeader));
  // A model reset clears the selection without emitting selectionChanged, so the Join item has to
  // be updated by hand.
  ChannelListClick();
  // A panel that is already visible keeps the width the user gave it.
  if (!Show || ChannelListPanel->isVisible()) return;
  ChannelListPanel->show();
  if (!ZoomChannelList1->isChecked()) {
    const int total = Splitter1->width();
    Splitter1->setSizes({std::max(0, total - PanelWidth - Splitter1->handleWidth()), PanelWidth});
  }
}

}  // namespace vemba
