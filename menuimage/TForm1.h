#pragma once

#include "menuimage/MenuDocument.h"
#include "menuimage/MenuDraw.h"
#include "menuimage/MenuSettings.h"

#include <QDialog>
#include <QMainWindow>
#include <QPointer>
#include <QString>

#include <array>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class TAboutForm;
class TClipForm;
namespace vcl {
class TPaintBox;
class TPanel;
}

/// The main window: every setting of the menu image, the live preview, and the file commands.
class TForm1 : public QMainWindow {
 public:
  TForm1();
  ~TForm1() override;

  /// The picker and the about box, made after the main window as the program entry does.
  void SetForms(TClipForm* clipForm, TAboutForm* aboutForm);
  /// Called once the window is first shown: one argument opens that document.
  void FormShow(const QStringList& arguments);
  /// Another start handed over: restore or raise the window, then open the path if one came.
  /// While a dialog is open, that dialog is raised and the path is opened once it closes; while
  /// a command of the user's runs (a dialog and the save, export or load it serves), once the
  /// command has ended.
  void HandOver(const QString& path);

  void New1Click();
  void Open1Click();
  void Save1Click();
  void ImageSaveClick();
  void NTSCClick();
  void PALClick();
  void BGColorBtnClick();
  void TextColorBtnClick();
  void ThumbBtnClick(int item);
  void Contents1Click();
  void About1Click();

  /// Loads a document into the window; every failure is reported by a message. Asked for while
  /// a load runs, the path is loaded once that load ends.
  void LoadDocument(const QString& path);
  /// Writes the window's document; false (after the message) when it could not be written.
  bool SaveDocument(const QString& path);
  /// Draws the menu into a new image of the export size.
  QImage RenderImage() const;
  /// Writes the export; false after the error message.
  bool ExportImage(const QString& path);

  TMenuLook Look() const;
  TMenuDocument Document() const;
  QSize ImageSize() const { return {m_imageWidth, m_imageHeight}; }
  const QString& DocumentPath() const { return m_docPath; }
  const QString& StartupCaption() const { return m_startCaption; }
  TMenuSettings& Settings() { return m_settings; }
  TColor BackgroundColor() const { return m_bgColor; }
  TColor TextColor() const { return m_textColor; }

  // Controls, reachable by tests.
  QTabWidget* PageControl1;
  QLabel* BGColorPanel;
  QPushButton* BGColorBtn;
  QLabel* TextColorPanel;
  QPushButton* TextColorBtn;
  QComboBox* TextFontCB;
  QLineEdit* TitleEdit;
  QLineEdit* SubtitleEdit;
  QLineEdit* FootnoteEdit;
  QSpinBox* TotalItems;
  std::array<QLineEdit*, kMenuItemCount + 1> Edit{};  // 1-9
  std::array<QPushButton*, kMenuItemCount + 1> ThumbBtn{};
  QCheckBox* ShowThumbs;
  QPushButton* SaveImageBtn;
  QLabel* ISizePanel;
  vcl::TPanel* PaintPanel;
  vcl::TPaintBox* PaintBox1;
  QAction* New1;
  QAction* Open1;
  QAction* Save1;
  QAction* NTSC;
  QAction* PAL;
  QAction* ImageSave;
  QAction* Exit1;
  QAction* Contents1;
  QAction* About1;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  /// Marks a command of the user's that may turn the event loop (a dialog, then the work it
  /// serves on the user's document) for as long as it runs. Documents handed over meanwhile
  /// wait for the outermost command to end, then load one after another in the order they came.
  class TUserCommand {
   public:
    explicit TUserCommand(TForm1* form);
    ~TUserCommand();
    TUserCommand(const TUserCommand&) = delete;
    TUserCommand& operator=(const TUserCommand&) = delete;

   private:
    TForm1* m_form;
  };

  void BuildMenu();
  QWidget* BuildMainPage();
  QWidget* BuildItemsPage();
  void FillFontList();
  bool SelectFont(const QString& face);
  /// Keeps a document's face that is not installed (empty: none), named in the empty font box.
  void KeepAbsentFace(const QString& face);
  void SetColor(bool background, TColor color);
  void SetImageSize(bool ntsc);
  void FitPreview();
  void Redraw();
  void SetCaptionFor(const QString& path);
  void LoadOneDocument(const QString& path);
  void LoadHandedOver();
  void ApplyDocument(const TMenuDocument& doc);

  TClipForm* m_clipForm = nullptr;
  TAboutForm* m_aboutForm = nullptr;
  TMenuSettings m_settings;
  QString m_helpFile;
  QString m_startCaption;
  QString m_docPath;
  QString m_canvasFace = QStringLiteral("Arial");  // kept when the font list has no selection
  QString m_absentFace;  // the document's face the list lacks, saved while nothing is chosen
  TColor m_bgColor = clTeal;
  TColor m_textColor = clWhite;
  int m_imageWidth = 704;
  int m_imageHeight = 480;
  bool m_drawing = false;
  bool m_loading = false;   // a document is being loaded
  QString m_pendingPath;    // the document asked for while loading, loaded next
  QStringList m_handedPaths;  // handed over while a dialog, a command or a load runs, loaded after it in order
  int m_commands = 0;         // user's commands under way (TUserCommand)
  QPointer<QDialog> m_handedWaitsFor;  // the dialog m_handedPaths wait for
};
