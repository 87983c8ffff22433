/*
 * Builds the about box in code: a centred column of labels, a link and an OK button. Activating
 * the link runs Label4Click, which passes the fixed address to the desktop, while OK closes the
 * box with mrOk.
 */
#include "menuimage/TAboutForm.h"

#include "menuimage/vcl/TResponder.h"
#include "menuimage/vcl/VclDialogs.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TAboutForm::TAboutForm(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("About"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(28, 18, 28, 14);
  layout->setSpacing(6);
  // Ties the dialog to its layout's size hint, so it fits its text and cannot be resized.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  auto* name = new QLabel(QStringLiteral("<b>Tamber Lin Solo</b>"), this);
  name->setAlignment(Qt::AlignCenter);
  layout->addWidget(name);
  for (const char* line : {"Version 1.00", "Video CD menu image composer", "Wendholt"}) {
    auto* label = new QLabel(QString::fromLatin1(line), this);
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
  }
  // The link is opened by us, not by the label, so the address never reaches a shell.
  Label4 = new QLabel(QStringLiteral("<a href=\"#\">%1</a>").arg(MakerAddress().toHtmlEscaped()), this);
  Label4->setAlignment(Qt::AlignCenter);
  // The keyboard flag lets the link be reached and activated without a mouse.
  Label4->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
  Label4->setCursor(Qt::PointingHandCursor);
  layout->addWidget(Label4);
  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  ok->setDefault(true);
  ok->setMinimumWidth(80);
  layout->addSpacing(8);
  layout->addWidget(ok, 0, Qt::AlignCenter);
  // The href is only a "#", so the handler ignores the link text it is given and uses
  // MakerAddress.
  connect(Label4, &QLabel::linkActivated, this, [this] { Label4Click(); });
  connect(ok, &QPushButton::clicked, this, [this] { done(vcl::mrOk); });
}

QString TAboutForm::MakerAddress() { return QStringLiteral("https://www.wendholt.example/"); }

void TAboutForm::Label4Click() { vcl::ShellOpen(QUrl(MakerAddress())); }
