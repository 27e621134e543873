/*
 * Builds the entry dialog from code: a "General" tab with a network drive icon beside two labelled
 * edits, and the OK and Cancel buttons under it. Nothing is checked or stored here, so a caller
 * sets the labels and texts before running the dialog and reads the edits afterwards.
 */
#include "server/ui/netexplorer_properties.h"

#include "platform/ui/dialog_buttons.h"

#include <QApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

namespace vemba {

TPropertiesDialog::TPropertiesDialog(QWidget* Owner) : QDialog(Owner) {
  setObjectName(QStringLiteral("PropertiesDialog"));
  setWindowTitle(QStringLiteral("Properties"));
  auto* tabs = new QTabWidget(this);
  auto* general = new QWidget(tabs);
  tabs->addTab(general, QStringLiteral("General"));
  auto* picture = new QLabel(general);
  picture->setPixmap(QApplication::style()->standardIcon(QStyle::SP_DriveNetIcon).pixmap(32, 32));
  Label1 = new QLabel(QStringLiteral("Server"), general);
  Edit1 = new QLineEdit(general);
  Edit1->setObjectName(QStringLiteral("Edit1"));
  Label2 = new QLabel(QStringLiteral("Ports"), general);
  Edit2 = new QLineEdit(general);
  Edit2->setObjectName(QStringLiteral("Edit2"));
  // The limit binds the caller's text too: QLineEdit cuts what setText brings, so of a list of 100
  // characters the first 80 remain.
  Edit2->setMaxLength(80);
  auto* fields = new QFormLayout;
  fields->addRow(Label1, Edit1);
  fields->addRow(Label2, Edit2);
  auto* page = new QHBoxLayout(general);
  page->addWidget(picture, 0, Qt::AlignTop);
  page->addLayout(fields, 1);

  auto* top = new QVBoxLayout(this);
  top->addWidget(tabs);
  const TDialogButtons buttons = AddDialogButtons(this, top, TDialogHelp::Without);
  OKBtn = buttons.OK;
  CancelBtn = buttons.Cancel;
  // Ends a modal run with QDialog::Accepted.
  connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
  resize(320, 150);
}

}  // namespace vemba
