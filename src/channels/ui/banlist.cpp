/*
 * Lists the bans of one channel and lifts the selected ones. SetEntries fills the list, one row a
 * line; UnbanBtnClick takes the mask from each selected row, has UnbanCommands pack the masks into
 * MODE lines and runs these through the server window one by one. The Unban button follows the
 * list's current item and is brought up to date after every refill, click, row change and focus
 * change.
 */
#include "channels/ui/banlist.h"

#include "foundation/utils.h"
#include "platform/text.h"
#include "server/servwin.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace vemba {

// Five masks on "#c" give two lines: "/MODE #c -bbb m1 m2 m3 " and "/MODE #c -bb m4 m5 ". The
// number of "b" letters has to equal the number of masks, which is why the last line uses the
// smaller count. No masks give no lines.
std::vector<std::string> UnbanCommands(const std::string& Channel, const std::vector<std::string>& Masks) {
  std::vector<std::string> lines;
  for (size_t first = 0; first < Masks.size(); first += TBanlistForm::MasksPerLine) {
    const size_t count = std::min(TBanlistForm::MasksPerLine, Masks.size() - first);
    std::string line = "/MODE " + Channel + " -" + std::string(count, 'b') + " ";
    for (size_t i = first; i < first + count; ++i) line += Masks[i] + " ";
    lines.push_back(std::move(line));
  }
  return lines;
}

TBanlistForm::TBanlistForm(TServerWindow& Server, std::string Channel, QWidget* Parent)
    : QDialog(Parent), FServer(Server), FChannel(std::move(Channel)) {
  setObjectName(QStringLiteral("BanlistForm"));
  setWindowTitle(QStringLiteral("Banlist"));
  setWindowFlag(Qt::WindowStaysOnTopHint);
  auto* column = new QVBoxLayout(this);
  BanListBox = new QListWidget(this);
  BanListBox->setObjectName(QStringLiteral("BanListBox"));
  BanListBox->setSelectionMode(QAbstractItemView::ExtendedSelection);
  column->addWidget(BanListBox, 1);
  UnbanBtn = new QPushButton(QStringLiteral("Unban"), this);
  UnbanBtn->setObjectName(QStringLiteral("UnbanBtn"));
  UnbanBtn->setEnabled(false);
  CloseBtn = new QPushButton(QStringLiteral("Close"), this);
  CloseBtn->setObjectName(QStringLiteral("CloseBtn"));
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(UnbanBtn);
  buttons->addWidget(CloseBtn);
  column->addLayout(buttons);

  connect(UnbanBtn, &QPushButton::clicked, this, &TBanlistForm::UnbanBtnClick);
  connect(CloseBtn, &QPushButton::clicked, this, &QDialog::reject);
  connect(BanListBox, &QListWidget::currentRowChanged, this, [this] { UpdateUnbanBtn(); });
  // Clicking the row that is already current changes no row, so the click needs a connection of
  // its own.
  connect(BanListBox, &QListWidget::itemClicked, this, [this] { UpdateUnbanBtn(); });
  BanListBox->installEventFilter(this);
  resize(528, 161);
}

// Clearing the list drops its current item, so the button has to be worked out again after a
// refill.
void TBanlistForm::SetEntries(const std::vector<std::string>& Lines) {
  BanListBox->clear();
  for (const std::string& l : Lines) BanListBox->addItem(DisplayText(l));
  UpdateUnbanBtn();
}

// The focus events are only watched: the base class result is returned, so the list still handles
// them itself.
bool TBanlistForm::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == BanListBox && (Event->type() == QEvent::FocusIn || Event->type() == QEvent::FocusOut))
    UpdateUnbanBtn();
  return QDialog::eventFilter(Watched, Event);
}

// The test is the current item, not the selection. With nothing selected, UnbanBtnClick collects
// no masks and sends nothing.
void TBanlistForm::UpdateUnbanBtn() { UnbanBtn->setEnabled(BanListBox->currentItem() != nullptr); }

void TBanlistForm::UnbanBtnClick() {
  std::vector<std::string> masks;
  // Walking the rows keeps the masks in list order.
  for (int row = 0; row < BanListBox->count(); ++row) {
    if (!BanListBox->item(row)->isSelected()) continue;
    const std::string line = TypedText(BanListBox->item(row)->text());
    const char* cursor = line.c_str();
    // Only the first word of a row is the mask; whatever follows it on the line is left out of the
    // command.
    std::string mask = NextToken(cursor, WordDelims);
    if (!mask.empty()) masks.push_back(std::move(mask));
  }
  // A command can end the server window, after which FServer must not be touched, so the guard is
  // checked after each line before the next one is sent.
  auto guard = FServer.LifeGuard();
  for (const std::string& line : UnbanCommands(FChannel, masks)) {
    FServer.ProcessCommand(&FServer, line);
    if (guard.expired()) break;
  }
  accept();
}

}  // namespace vemba
