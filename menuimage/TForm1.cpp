/*
 * Builds the main window of a menu image editor: controls on the left describe the picture, and a
 * preview on the right draws it. Titles, colours, font and item count live in the controls and a
 * few fields, while captions, clips, frames and thumbnails live in the table behind MenuItems();
 * Document() gathers both for saving. Changes end in Redraw(), which acts only while m_drawing is
 * set, so bulk changes switch that flag off first. Loading can run the event loop, so m_loading,
 * m_commands and the queue of handed-over paths keep one document from mixing with another.
 */
#include "menuimage/TForm1.h"

#include "menuimage/ImageFiles.h"
#include "menuimage/TAboutForm.h"
#include "menuimage/TClipForm.h"
#include "menuimage/vcl/TPaintBox.h"
#include "menuimage/vcl/VclDialogs.h"
#include "menuimage/vcl/WholeFile.h"

#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <utility>

namespace {

// The designed size applies only while the settings hold no positive width or height.
constexpr int kDesignedWidth = 640;
constexpr int kDesignedHeight = 480;
constexpr int kLeftPanelWidth = 240;
// Documents are a few hundred bytes; anything far bigger is not one.
constexpr qint64 kMaxDocumentBytes = 1 << 20;

// Descriptions and patterns alternate, separated by bars. Open and Save share the one static
// string, so the returned reference stays valid.
const QString& DocumentFilter() {
  static const QString filter = QStringLiteral("Tamber Lin files (*.tmbrn)|*.tmbrn|All files (*.*)|*.*");
  return filter;
}

// The run time's message for a file that could not be written, with the system's reason.
QString CannotCreate(const QString& path, const QString& reason) {
  // Both values go in with one arg call, so a path that itself contains "%2" is not filled with
  // the reason.
  return QStringLiteral("Cannot create file \"%1\". %2").arg(path, reason);
}

QLabel* MakeColorPanel(const QString& caption, QWidget* parent) {
  auto* panel = new QLabel(caption, parent);
  panel->setAlignment(Qt::AlignCenter);
  // Without this the panel would not paint the Window colour that SetColor puts into its palette.
  panel->setAutoFillBackground(true);
  panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  // The sunken edge's light side is white, which vanishes on a white panel; a grey one keeps
  // the panel outlined whatever colour it shows.
  QPalette palette = panel->palette();
  palette.setColor(QPalette::Light, palette.color(QPalette::Mid));
  panel->setPalette(palette);
  panel->setMinimumHeight(30);
  return panel;
}

}  // namespace

TForm1::TForm1() {
  // FormCreate, in its order.
  m_helpFile = QCoreApplication::applicationDirPath() + QStringLiteral("/tamberlin.hlp");
  // Must be off while the controls are built: their signals reach Redraw, and PaintBox1 has no
  // value until near the end of the layout.
  m_drawing = false;
  m_startCaption = QStringLiteral("Tamber Lin Solo 1.00");
  setWindowTitle(m_startCaption);
  resize(kDesignedWidth, kDesignedHeight);

  BuildMenu();
  auto* central = new QWidget(this);
  setCentralWidget(central);
  auto* columns = new QHBoxLayout(central);
  columns->setContentsMargins(4, 4, 4, 4);
  auto* left = new QVBoxLayout;
  PageControl1 = new QTabWidget(central);
  PageControl1->setFixedWidth(kLeftPanelWidth);
  PageControl1->addTab(BuildMainPage(), QStringLiteral("Main"));
  PageControl1->addTab(BuildItemsPage(), QStringLiteral("Items"));
  // The two tabs share the panel width less 10 pixels: (240 - 10) / 2 gives 115 each.
  PageControl1->tabBar()->setStyleSheet(
      QStringLiteral("QTabBar::tab { width: %1px; }").arg((kLeftPanelWidth - 10) / 2));
  left->addWidget(PageControl1, 1);
  SaveImageBtn = new QPushButton(QStringLiteral("Export JPG Image"), central);
  left->addWidget(SaveImageBtn);
  columns->addLayout(left);
  auto* right = new QVBoxLayout;
  ISizePanel = new QLabel(central);
  ISizePanel->setAlignment(Qt::AlignCenter);
  right->addWidget(ISizePanel);
  PaintPanel = new vcl::TPanel(central);
  right->addWidget(PaintPanel, 1);
  columns->addLayout(right, 1);
  PaintBox1 = new vcl::TPaintBox(PaintPanel);
  // Draws from the live controls and item table at paint time, so no copy of the look has to be
  // kept up to date. While m_drawing is off the menu is not drawn at all, which hides half-applied
  // documents.
  PaintBox1->OnPaint = [this](QPainter& painter) {
    if (m_drawing) DrawMenu(painter, PaintBox1->width(), PaintBox1->height(), Look(), MenuItems());
  };
  PaintPanel->OnResize = [this] { FitPreview(); };
  // Goes through the menu action, so the button and the menu entry run the same export.
  connect(SaveImageBtn, &QPushButton::clicked, this, [this] { ImageSave->trigger(); });

  m_docPath.clear();
  m_settings = TMenuSettings::Load();
  // LoadSettings: a stored size replaces the designed one; the current size is remembered.
  resize(m_settings.mainWidth > 0 ? m_settings.mainWidth : width(),
         m_settings.mainHeight > 0 ? m_settings.mainHeight : height());
  // Stored here as well as in resizeEvent, so the settings hold a usable normal size before the
  // window is maximized below.
  m_settings.mainWidth = width();
  m_settings.mainHeight = height();
  // Centred with the size it will open at, not the designed one.
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
  if (m_settings.mainMaximized) setWindowState(windowState() | Qt::WindowMaximized);
  // The list has to be filled before a face can be selected in it.
  FillFontList();
  SelectFont(QStringLiteral("Arial"));
  SetColor(true, clTeal);
  SetColor(false, clWhite);
  // Switched on before the size is triggered, so that the first FitPreview can request a paint.
  // Triggering the action runs the same handler as a menu choice, which sets the image height and
  // lays out the preview.
  m_drawing = true;
  if (m_settings.ntsc)
    NTSC->trigger();
  else
    PAL->trigger();
}

TForm1::~TForm1() = default;

void TForm1::BuildMenu() {
  QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
  New1 = file->addAction(QStringLiteral("&New"), this, [this] { New1Click(); });
  Open1 = file->addAction(QStringLiteral("&Open..."), this, [this] { Open1Click(); });
  Save1 = file->addAction(QStringLiteral("&Save as..."), this, [this] { Save1Click(); });
  file->addSeparator();
  QMenu* size = file->addMenu(QStringLiteral("&Image size"));
  // The group is exclusive, so checking one size unchecks the other.
  auto* group = new QActionGroup(this);
  NTSC = size->addAction(QStringLiteral("&NTSC (USA) - 704 x 480"), this, [this] { NTSCClick(); });
  PAL = size->addAction(QStringLiteral("&PAL (Euro) - 704 x 576"), this, [this] { PALClick(); });
  for (QAction* a : {NTSC, PAL}) {
    a->setCheckable(true);
    group->addAction(a);
  }
  NTSC->setChecked(true);
  ImageSave = file->addAction(QStringLiteral("&Export JPG image..."), this, [this] { ImageSaveClick(); });
  file->addSeparator();
  // Leaves through close(), so closeEvent still saves the settings.
  Exit1 = file->addAction(QStringLiteral("E&xit"), this, [this] { close(); });
  QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
  Contents1 = help->addAction(QStringLiteral("&Contents..."), this, [this] { Contents1Click(); });
  Contents1->setShortcut(QKeySequence(Qt::Key_F1));
  About1 = help->addAction(QStringLiteral("&About..."), this, [this] { About1Click(); });
}

// Returns a page without a parent; addTab in the constructor takes ownership of it.
QWidget* TForm1::BuildMainPage() {
  auto* page = new QWidget;
  auto* grid = new QGridLayout(page);
  BGColorPanel = MakeColorPanel(QStringLiteral("Background color"), page);
  BGColorBtn = new QPushButton(QStringLiteral("<"), page);
  BGColorBtn->setToolTip(QStringLiteral("Change background color"));
  BGColorBtn->setFixedWidth(24);
  TextColorPanel = MakeColorPanel(QStringLiteral("Text color"), page);
  TextColorBtn = new QPushButton(QStringLiteral("<"), page);
  TextColorBtn->setToolTip(QStringLiteral("Change text color"));
  TextColorBtn->setFixedWidth(24);
  TextFontCB = new QComboBox(page);
  TitleEdit = new QLineEdit(QStringLiteral("Title"), page);
  SubtitleEdit = new QLineEdit(QStringLiteral("Subtitle"), page);
  FootnoteEdit = new QLineEdit(QStringLiteral("Footnote"), page);
  // Advances only with the last widget of each row, so a colour panel and its button share one
  // row.
  int row = 0;
  grid->addWidget(BGColorPanel, row, 0);
  grid->addWidget(BGColorBtn, row++, 1);
  grid->addWidget(TextColorPanel, row, 0);
  grid->addWidget(TextColorBtn, row++, 1);
  grid->addWidget(new QLabel(QStringLiteral("Text font"), page), row++, 0, 1, 2);
  grid->addWidget(TextFontCB, row++, 0, 1, 2);
  for (auto [label, edit] : {std::pair{"Title", TitleEdit}, std::pair{"Subtitle", SubtitleEdit},
                             std::pair{"Footnote", FootnoteEdit}}) {
    grid->addWidget(new QLabel(QString::fromLatin1(label), page), row++, 0, 1, 2);
    grid->addWidget(edit, row++, 0, 1, 2);
    // textChanged also fires for setText, so New and loading come through here too; the m_drawing
    // test in Redraw keeps them from painting.
    connect(edit, &QLineEdit::textChanged, this, [this] { Redraw(); });
  }
  // The empty row after the last control takes the spare height and keeps the controls together at
  // the top.
  grid->setRowStretch(row, 1);
  connect(BGColorBtn, &QPushButton::clicked, this, [this] { BGColorBtnClick(); });
  connect(TextColorBtn, &QPushButton::clicked, this, [this] { TextColorBtnClick(); });
  // Clearing the selection reports index -1. The canvas face is then left alone, so the preview
  // goes on drawing with the last face that was available.
  connect(TextFontCB, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (index >= 0) m_canvasFace = TextFontCB->itemText(index);
    Redraw();
  });
  return page;
}

// Builds one row per item. Edit and ThumbBtn are indexed from 1 like the item table, so slot 0
// stays null and must not be used.
QWidget* TForm1::BuildItemsPage() {
  auto* page = new QWidget;
  auto* grid = new QGridLayout(page);
  grid->setVerticalSpacing(2);
  TotalItems = new QSpinBox(page);
  TotalItems->setRange(0, kMenuItemCount);
  // Set before the signal is connected, so it causes no redraw.
  TotalItems->setValue(kMenuItemCount);
  grid->addWidget(new QLabel(QStringLiteral("Total items:"), page), 0, 0, 1, 2);
  grid->addWidget(TotalItems, 0, 2);
  grid->addWidget(new QLabel(QStringLiteral("Captions"), page), 1, 1);
  grid->addWidget(new QLabel(QStringLiteral("Th."), page), 1, 2);
  for (int k = 1; k <= kMenuItemCount; ++k) {
    // Rows 0 and 1 hold the item count and the headings, so item 1 sits in row 2 and item k in row
    // k + 1.
    grid->addWidget(new QLabel(QString::number(k), page), k + 1, 0);
    Edit[k] = new QLineEdit(page);
    Edit[k]->setProperty("tag", k);
    grid->addWidget(Edit[k], k + 1, 1);
    ThumbBtn[k] = new QPushButton(QStringLiteral("<"), page);
    ThumbBtn[k]->setToolTip(QStringLiteral("Set thumbnail image"));
    ThumbBtn[k]->setProperty("tag", k);
    ThumbBtn[k]->setFixedWidth(24);
    grid->addWidget(ThumbBtn[k], k + 1, 2);
    // The item table, not the edit box, is what drawing and saving read, so each keystroke is
    // written through to it. k is captured by value, as the loop variable is gone when the signal
    // fires.
    connect(Edit[k], &QLineEdit::textChanged, this, [this, k](const QString& text) {
      MenuItems()[k].caption = text;
      Redraw();
    });
    connect(ThumbBtn[k], &QPushButton::clicked, this, [this, k] { ThumbBtnClick(k); });
  }
  ShowThumbs = new QCheckBox(QStringLiteral("Show thumbnails"), page);
  ShowThumbs->setChecked(true);
  grid->addWidget(ShowThumbs, kMenuItemCount + 2, 0, 1, 3);
  grid->setRowStretch(kMenuItemCount + 3, 1);
  connect(TotalItems, &QSpinBox::valueChanged, this, [this](int value) {
    if (value >= 0 && value <= kMenuItemCount) Redraw();
  });
  connect(ShowThumbs, &QCheckBox::toggled, this, [this] { Redraw(); });
  return page;
}

void TForm1::FillFontList() {
  QStringList families = QFontDatabase::families();
  // "Arial" is the documents' default face; the font configuration maps it to a metric twin
  // when the face itself is not installed, so it is always offered.
  families << QStringLiteral("Arial");
  families.sort(Qt::CaseInsensitive);
  // Drops the second "Arial" when the system already listed one.
  families.removeDuplicates();
  // Clearing and refilling move the current index; unblocked, that would change m_canvasFace to
  // whatever face came up on the way.
  const QSignalBlocker block(TextFontCB);
  TextFontCB->clear();
  TextFontCB->addItems(families);
}

// Matches without regard to case and selects the first hit. With no match the selection is cleared
// and false is returned, which ApplyDocument uses to tell that the face is absent.
bool TForm1::SelectFont(const QString& face) {
  int index = -1;
  for (int i = 0; i < TextFontCB->count(); ++i)
    if (TextFontCB->itemText(i).compare(face, Qt::CaseInsensitive) == 0) {
      index = i;
      break;
    }
  TextFontCB->setCurrentIndex(index);
  return index >= 0;
}

// The box shows its placeholder only while nothing is selected, so the name disappears as soon as
// the user picks a face. An empty face clears both the field and the placeholder.
void TForm1::KeepAbsentFace(const QString& face) {
  m_absentFace = face;
  TextFontCB->setPlaceholderText(face.isEmpty() ? QString() : face + QStringLiteral(" (not installed)"));
}

// Stores the colour that drawing and saving read, then shows it on the matching panel. The panel's
// caption gets a contrasting colour so it stays readable on any choice.
void TForm1::SetColor(bool background, TColor color) {
  QLabel* panel = background ? BGColorPanel : TextColorPanel;
  (background ? m_bgColor : m_textColor) = color;
  QPalette palette = panel->palette();
  palette.setColor(QPalette::Window, ToQColor(color));
  palette.setColor(QPalette::WindowText, ToQColor(ContrastColor(color)));
  panel->setPalette(palette);
  Redraw();
}

// setChecked does not emit triggered, so this does not call itself again through the menu
// handlers. The size fields must be set before FitPreview, which reads them.
void TForm1::SetImageSize(bool ntsc) {
  (ntsc ? NTSC : PAL)->setChecked(true);
  m_settings.ntsc = ntsc;
  m_imageWidth = 704;
  m_imageHeight = ntsc ? 480 : 576;
  FitPreview();
}

void TForm1::NTSCClick() { SetImageSize(true); }

void TForm1::PALClick() { SetImageSize(false); }

void TForm1::FitPreview() {
  // The leading :: is needed: inside the class the member of the same name hides the free function
  // that computes the fit.
  const TPreviewFit fit = ::FitPreview(PaintPanel->width(), PaintPanel->height(), m_imageWidth, m_imageHeight);
  PaintBox1->setGeometry(fit.box);
  ISizePanel->setText(fit.sizeLine);
  Redraw();
}

// Requests made while m_drawing is off are dropped, not remembered, so code that switches the flag
// back on has to ask for a repaint itself.
void TForm1::Redraw() {
  if (m_drawing) PaintBox1->update();
}

TMenuLook TForm1::Look() const {
  TMenuLook look;
  look.count = TotalItems->value();
  look.thumbs = ShowThumbs->isChecked();
  look.background = m_bgColor;
  look.text = m_textColor;
  // The face actually drawn, which can differ from the one the document names; Document() replaces
  // it for saving.
  look.face = m_canvasFace;
  look.title = TitleEdit->text();
  look.subtitle = SubtitleEdit->text();
  look.footnote = FootnoteEdit->text();
  return look;
}

TMenuDocument TForm1::Document() const {
  TMenuDocument doc;
  doc.look = Look();
  // A selected face is saved; with no selection the name kept from the loaded document is. A
  // document naming a face the list lacks therefore saves that name again, although the preview
  // used another, until the user picks a face.
  doc.look.face = TextFontCB->currentIndex() >= 0 ? TextFontCB->currentText() : m_absentFace;
  const TMenuItems& items = MenuItems();
  for (int k = 1; k <= kMenuItemCount; ++k) {
    doc.caption[k] = items[k].caption;
    doc.clip[k] = items[k].clip;
    doc.frame[k] = items[k].frame;
  }
  return doc;
}

// The forms are borrowed, not owned, and either may be null; their users test for that. The picker
// gets a pointer into m_settings, so the folder it writes there is saved with the other settings
// when the window closes.
void TForm1::SetForms(TClipForm* clipForm, TAboutForm* aboutForm) {
  m_clipForm = clipForm;
  m_aboutForm = aboutForm;
  if (m_clipForm) m_clipForm->LastClipDir = &m_settings.lastClipDir;
}

void TForm1::FormShow(const QStringList& arguments) {
  // Opens a document for exactly one argument; none or several open nothing. The path is made
  // absolute before it is kept as the document path.
  if (arguments.size() == 1) LoadDocument(QFileInfo(arguments.front()).absoluteFilePath());
}

void TForm1::HandOver(const QString& path) {
  // Clears only the minimized bit, so a window that was maximized before comes back maximized.
  if (isMinimized())
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
  show();
  raise();
  activateWindow();
  // The dialog is raised after the main window, otherwise it could end up behind the window it
  // blocks.
  QWidget* modal = QApplication::activeModalWidget();
  if (modal) {
    modal->raise();
    modal->activateWindow();
  }
  if (path.isEmpty()) return;
  // Queued first even when it could load at once, so that paths which arrived earlier keep their
  // turn.
  m_handedPaths.append(path);
  LoadHandedOver();
}

// Commands can nest, so they are counted rather than flagged: with two under way the count goes 2,
// 1, 0, and the queue is looked at only on reaching 0.
TForm1::TUserCommand::TUserCommand(TForm1* form) : m_form(form) { ++m_form->m_commands; }

TForm1::TUserCommand::~TUserCommand() {
  // Queued: the handler that made the command returns first, and whatever it still does with
  // the window is done with the user's document.
  if (--m_form->m_commands == 0 && !m_form->m_handedPaths.isEmpty())
    QMetaObject::invokeMethod(m_form, [form = m_form] { form->LoadHandedOver(); }, Qt::QueuedConnection);
}

// Starts at most one load per call. LoadDocument queues another call when paths remain, so the
// queue empties step by step, with each of the conditions below tested again before the next load.
void TForm1::LoadHandedOver() {
  if (m_handedPaths.isEmpty()) return;
  // The user's command goes on with the user's document: the file its dialog named is written
  // with it, not with the handed one; the handed one loads once the command has ended.
  if (m_commands > 0) return;
  // A load under way ends first; it looks here again when it is done.
  if (m_loading) return;
  // While a dialog is open the document waits for it to close: loading would run the picker
  // inside it, and the dialog's own code goes on with the window once it closes. A dialog opened
  // from that one is waited for in turn.
  if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
    // Several paths can arrive while the same dialog is open; the first one connects and later
    // ones find the connection made. The field is a QPointer, so it turns null if the dialog is
    // destroyed.
    if (m_handedWaitsFor != dialog) {
      m_handedWaitsFor = dialog;
      connect(dialog, &QDialog::finished, this, [this] {
        m_handedWaitsFor = nullptr;
        LoadHandedOver();
      }, static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));
    }
    return;
  }
  // Each document handed over loads in turn, as a start with it would have; none is passed over.
  LoadDocument(m_handedPaths.takeFirst());
}

void TForm1::New1Click() {
  // Off for the whole reset, so the many changes below lead to a single repaint at the end.
  m_drawing = false;
  TMenuItems& items = MenuItems();
  for (int k = 1; k <= kMenuItemCount; ++k) {
    items[k].caption.clear();
    items[k].clip.clear();
    items[k].frame = 0;
    items[k].thumb = QImage();
    // Clearing an edit that held text also runs its handler, which stores the empty caption a
    // second time without harm.
    Edit[k]->clear();
  }
  TotalItems->setValue(kMenuItemCount);
  ShowThumbs->setChecked(true);
  SetColor(true, clTeal);
  SetColor(false, clWhite);
  SelectFont(QStringLiteral("Arial"));
  // Selecting a face that is already selected sends no signal, so the canvas face is set here as
  // well.
  m_canvasFace = QStringLiteral("Arial");
  KeepAbsentFace({});
  TitleEdit->setText(QStringLiteral("Title"));
  SubtitleEdit->setText(QStringLiteral("Subtitle"));
  FootnoteEdit->setText(QStringLiteral("Footnote"));
  m_docPath.clear();
  setWindowTitle(m_startCaption);
  m_drawing = true;
  Redraw();
}

// Keeps the full path for the next save but shows only the file name in the title.
void TForm1::SetCaptionFor(const QString& path) {
  m_docPath = path;
  setWindowTitle(m_startCaption + QStringLiteral(" - ") + QFileInfo(path).fileName());
}

void TForm1::Open1Click() {
  // Declared before the dialog, so it outlives it: a path handed over while the user is choosing
  // loads only after the chosen file has been loaded.
  const TUserCommand command(this);
  vcl::TOpenDialog dialog;
  dialog.Title = QStringLiteral("Open");
  dialog.Filter = DocumentFilter();
  dialog.InitialDir = m_settings.lastFileDir;
  if (!dialog.Execute()) return;
  vcl::ProcessMessages();
  // Remembered only once the user accepts; a cancelled dialog leaves the folder as it was.
  m_settings.lastFileDir = QFileInfo(dialog.FileName).absolutePath();
  LoadDocument(dialog.FileName);
}

void TForm1::Save1Click() {
  const TUserCommand command(this);
  vcl::TSaveDialog dialog;
  dialog.Title = QStringLiteral("Save As");
  dialog.Filter = DocumentFilter();
  dialog.DefaultExt = QStringLiteral("tmbrn");
  dialog.OverwritePrompt = true;
  // A document that already has a path passes it as the file name below; the remembered folder
  // serves only one that was never saved or opened.
  if (m_docPath.isEmpty()) dialog.InitialDir = m_settings.lastFileDir;
  dialog.FileName = m_docPath;
  if (!dialog.Execute()) return;
  vcl::ProcessMessages();
  // The path and title change only after a successful write, so a failed save leaves the window
  // tied to its earlier file.
  if (SaveDocument(dialog.FileName)) SetCaptionFor(dialog.FileName);
}

bool TForm1::SaveDocument(const QString& path) {
  QByteArray bytes;
  QString error;
  // The document is first written to memory, so one that cannot be encoded is reported before the
  // target file is touched.
  if (WriteDocument(Document(), &bytes, &error) != docOk) {
    vcl::MessageDlg(error, vcl::TMsgDlgType::Error);
    return false;
  }
  // The file there stays whole until the new one is: a full disk costs no document.
  QString reason;
  if (!vcl::WriteWholeFile(path, bytes, &reason)) {
    vcl::MessageDlg(CannotCreate(path, reason), vcl::TMsgDlgType::Error);
    return false;
  }
  return true;
}

// Moves a parsed document into the controls and the item table. The caption edits are not filled
// here; LoadOneDocument does that once the sources have been gone through.
void TForm1::ApplyDocument(const TMenuDocument& doc) {
  TotalItems->setValue(doc.look.count);
  ShowThumbs->setChecked(doc.look.thumbs);
  SetColor(true, doc.look.background);
  SetColor(false, doc.look.text);
  // A face the list lacks leaves no selection, and the drawing keeps the face it had; the
  // document keeps the face's name, shown in the empty box.
  KeepAbsentFace(SelectFont(doc.look.face) ? QString() : doc.look.face);
  TitleEdit->setText(doc.look.title);
  SubtitleEdit->setText(doc.look.subtitle);
  FootnoteEdit->setText(doc.look.footnote);
  TMenuItems& items = MenuItems();
  for (int k = 1; k <= kMenuItemCount; ++k) {
    // The document carries no thumbnails. Without this reset, an item whose source fails to load
    // would keep the picture of the previous document.
    items[k].thumb = QImage();
    items[k].caption = doc.caption[k];
    items[k].clip = doc.clip[k];
    items[k].frame = doc.frame[k];
  }
}

// Example: while A loads, B and then C are asked for. Both calls return at once and C overwrites B
// in m_pendingPath; when A is done the loop takes C, and B is not loaded.
void TForm1::LoadDocument(const QString& path) {
  // Loading turns the event loop (messages, the picker, the cursor), so another load can be
  // asked for meanwhile; it waits for this one instead of mixing two documents, and the last
  // one asked for wins.
  if (m_loading) {
    m_pendingPath = path;
    return;
  }
  QString next = path;
  while (!next.isEmpty()) {
    m_loading = true;
    LoadOneDocument(next);
    m_loading = false;
    // Taking the path also empties the field, so a request made during the next load is seen as a
    // new one and the loop ends when there is none.
    next = std::exchange(m_pendingPath, QString());
  }
  // Documents handed over during the load follow it, once what called it has returned.
  if (!m_handedPaths.isEmpty())
    QMetaObject::invokeMethod(this, [this] { LoadHandedOver(); }, Qt::QueuedConnection);
}

// Reads into a local document first and touches the window only once parsing has succeeded. After
// that, problems with single items are reported but do not stop the load.
void TForm1::LoadOneDocument(const QString& path) {
  m_drawing = false;
  {
    // The guard lives in this inner block, so it ends before the new caption is set and the
    // finished menu is redrawn.
    const vcl::TCursorGuard hourglass;
    vcl::ProcessMessages();
    QFile file(path);
    QByteArray bytes;
    QString error;
    TMenuDocument doc;
    int status = docOk;
    // The size is tested before readAll, so an oversized file is never read into memory. The limit
    // is 1048576 bytes, and a file of exactly that size is still read.
    if (!file.open(QIODevice::ReadOnly)) {
      error = QStringLiteral("Cannot open file \"%1\". %2").arg(path, file.errorString());
      status = -1;
    } else if (file.size() > kMaxDocumentBytes) {
      error = QStringLiteral("Invalid file format");
      status = docInvalidFormat;
    } else {
      bytes = file.readAll();
      status = ReadDocument(bytes, &doc, &error);
    }
    if (status != docOk) {
      // The window keeps the document, path and caption it had.
      m_drawing = true;
      // Drawing is back on before the message opens, so the old menu can be painted behind it.
      vcl::MessageDlg(error, vcl::TMsgDlgType::Error);
      Redraw();
      return;
    }
    ApplyDocument(doc);
    if (!m_absentFace.isEmpty())
      vcl::MessageDlg(QStringLiteral("The font \"%1\" is not installed. The menu is drawn in %2; the document "
                                     "keeps the font's name.")
                          .arg(m_absentFace, m_canvasFace),
                      vcl::TMsgDlgType::Warning);
    TMenuItems& items = MenuItems();
    // Goes through every item, including those above the document's item count, so raising the
    // count later shows their thumbnails too.
    for (int k = 1; k <= kMenuItemCount; ++k) {
      menurec& item = items[k];
      if (item.clip.isEmpty()) continue;
      if (!QFileInfo::exists(item.clip)) {
        // Only reported: clip and frame stay in the table, so saving does not lose the reference
        // to a file that is missing for now.
        vcl::MessageDlg(QStringLiteral("Error locating thumbnail source: ") + item.clip, vcl::TMsgDlgType::Error);
      } else if (item.frame == -1) {
        // The item keeps its source, so a save writes the document as it was.
        QString why;
        if (!LoadImageFile(item.clip, &item.thumb, &why))
          vcl::MessageDlg(QStringLiteral("Error loading thumbnail source: %1\n%2").arg(item.clip, why),
                          vcl::TMsgDlgType::Error);
      } else if (m_clipForm) {
        // The picker is told its item before it is shown. It opens without a modal loop here, as
        // the load drives it and carries on with the next item afterwards.
        m_clipForm->CurrentItem = k;
        m_clipForm->show();
        m_clipForm->repaint();
        if (m_clipForm->FilterGraph().Rendered()) {
          vcl::MessageDlg(QStringLiteral("Movie clip #%1 loaded").arg(k), vcl::TMsgDlgType::Information);
          m_clipForm->OKBtnClick();
        }
        // A movie that cannot be rendered was reported by the picker; the item keeps its
        // source and frame.
        m_clipForm->hide();
        vcl::ProcessMessages();
      }
    }
    for (int k = 1; k <= kMenuItemCount; ++k) {
      // The text comes from the table, so the edit's handler would only write the same caption
      // back; blocking it avoids that.
      const QSignalBlocker block(Edit[k]);
      Edit[k]->setText(items[k].caption);
    }
  }
  // Set only now, so events handled during the load could not paint a mixture of the old and the
  // new document.
  m_drawing = true;
  SetCaptionFor(path);
  Redraw();
}

// Uses the same DrawMenu call as the preview but with the full export size, so the result does not
// depend on how large the window is. It ignores m_drawing.
QImage TForm1::RenderImage() const {
  QImage image(m_imageWidth, m_imageHeight, QImage::Format_RGB32);
  QPainter painter(&image);
  DrawMenu(painter, m_imageWidth, m_imageHeight, Look(), MenuItems());
  // Painting has to be finished before the image is converted and returned.
  painter.end();
  return image.convertToFormat(QImage::Format_RGB888);
}

bool TForm1::ExportImage(const QString& path) {
  QString reason;
  if (SaveJpeg(path, RenderImage(), &reason)) {
    vcl::MessageDlg(path + QStringLiteral(" saved"), vcl::TMsgDlgType::Information);
    return true;
  }
  vcl::MessageDlg(QStringLiteral("Error saving %1. %2").arg(path, reason), vcl::TMsgDlgType::Error);
  return false;
}

void TForm1::ImageSaveClick() {
  const TUserCommand command(this);
  vcl::TSaveDialog dialog;
  dialog.Title = QStringLiteral("Save Image File");
  dialog.Filter = QStringLiteral("JPG image (*.jpg)|*.jpg");
  dialog.DefaultExt = QStringLiteral("jpg");
  dialog.OverwritePrompt = true;
  dialog.InitialDir = m_settings.lastSaveImageDir;
  if (!dialog.Execute()) return;
  // Kept apart from the document folder, and remembered even if the export then fails.
  m_settings.lastSaveImageDir = QFileInfo(dialog.FileName).absolutePath();
  vcl::ProcessMessages();
  ExportImage(dialog.FileName);
}

void TForm1::BGColorBtnClick() {
  const TUserCommand command(this);
  vcl::TColorDialog dialog;
  dialog.Color = ToQColor(m_bgColor);
  // The dialog works on its own copy of the custom colours; they return to the settings only when
  // it is accepted, so cancelling drops edits to them as well.
  dialog.CustomColors = m_settings.customColors;
  if (!dialog.Execute()) return;
  m_settings.customColors = dialog.CustomColors;
  SetColor(true, FromQColor(dialog.Color));
}

void TForm1::TextColorBtnClick() {
  const TUserCommand command(this);
  vcl::TColorDialog dialog;
  dialog.Color = ToQColor(m_textColor);
  dialog.CustomColors = m_settings.customColors;
  if (!dialog.Execute()) return;
  m_settings.customColors = dialog.CustomColors;
  SetColor(false, FromQColor(dialog.Color));
}

void TForm1::ThumbBtnClick(int item) {
  const TUserCommand command(this);
  if (!m_clipForm) return;
  // Tells the picker which item it works for, so this must come before it is shown.
  m_clipForm->CurrentItem = item;
  if (vcl::ShowModal(m_clipForm) == vcl::mrOk) Redraw();
}

void TForm1::Contents1Click() {
  const TUserCommand command(this);
  if (QFileInfo::exists(m_helpFile))
    vcl::ShellOpen(QUrl::fromLocalFile(m_helpFile));
  else
    vcl::MessageDlg(QStringLiteral("Cannot find the help file ") + m_helpFile, vcl::TMsgDlgType::Error);
}

void TForm1::About1Click() {
  const TUserCommand command(this);
  if (m_aboutForm) vcl::ShowModal(m_aboutForm);
}

void TForm1::closeEvent(QCloseEvent* event) {
  // The help opens in the desktop's own viewer, which stays the user's to close.
  m_settings.mainMaximized = isMaximized();
  // The settings file keeps what it held; the window still closes.
  QString reason;
  if (!m_settings.Save(&reason))
    vcl::MessageDlg(CannotCreate(TMenuSettings::StoreFile(), reason), vcl::TMsgDlgType::Error);
  event->accept();
}

void TForm1::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  // The maximized size is not recorded, so the next start still knows the normal size to restore
  // to.
  if (!isMaximized()) {
    m_settings.mainWidth = width();
    m_settings.mainHeight = height();
  }
}
