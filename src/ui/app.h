#pragma once
// The application: the document (a title and nothing else), the main frame, the command line,
// the document commands (Ctrl+N, Ctrl+O, Ctrl+S), the recent-file list and the About box.
// GUI thread only.
#include <QDialog>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/main_frame.h"

class QPushButton;

namespace periscans {

inline constexpr char kDocumentTitle[] = "Работа с оглавлением";  // UTF-8
inline constexpr char kFrameTitle[] = "Foliant";
inline constexpr char kAuthorMail[] = "periscans@example.com";

// Chooses the file names of the document commands. The document only names a file; its name
// stays in the file system's own bytes (UTF-8) and never becomes a text of the program.
class DocumentFilePrompt {
 public:
  virtual ~DocumentFilePrompt() = default;
  // The file to open, or nullopt when cancelled.
  virtual std::optional<std::string> OpenFileName(QWidget* parent) = 0;
  // The file to save to, or nullopt when cancelled; asks before a file is replaced.
  virtual std::optional<std::string> SaveFileName(QWidget* parent) = 0;
};

// QFileDialog.
class QtDocumentFilePrompt : public DocumentFilePrompt {
 public:
  std::optional<std::string> OpenFileName(QWidget* parent) override;
  std::optional<std::string> SaveFileName(QWidget* parent) override;
};

// Dialog 100, "О программе Periscan". Control 1003 hands a mailto: link to `opener`.
class CAboutDlg : public QDialog {
 public:
  CAboutDlg(DesktopOpener& opener, QWidget* parent);

 private:
  void OnMail();
  QPushButton* m_btnMail = nullptr;  // "mailButton", control 1003
  DesktopOpener& m_opener;
};

class CFoliantApp {
 public:
  // `files` outlives the application object.
  CFoliantApp(const FrameServices& services, DocumentFilePrompt& files);
  // Saves the recent-file list; the frame is destroyed (and writes "Size").
  ~CFoliantApp();

  // Processes the command line (arguments after the program name): with a file name, that file
  // becomes the document; a file that cannot be opened is reported and false is returned (the
  // program then ends) before any window is made. Creates the frame and sets its caption; does
  // not show it.
  bool InitInstance(const QStringList& arguments);

  CMainFrame* mainFrame() const { return m_frame.get(); }
  const QString& documentTitle() const { return m_title; }
  const std::vector<std::string>& recentFiles() const { return m_recentFiles; }

  // Ctrl+N: the document title goes back to "Работа с оглавлением"; the views repaint.
  void OnNewDocument();
  // Ctrl+O.
  void OnFileOpen();
  // Ctrl+S: always asks for a name (the document has no data of its own), writes an empty file.
  void OnFileSave();
  // Runs the About box modally.
  void OnAppAbout();
  // Makes `path` the document: its file name becomes the title. False (and a report) when the
  // file cannot be opened.
  bool OpenDocument(const std::string& path);

 private:
  void SetTitle(const QString& title);

  FrameServices m_services;
  DocumentFilePrompt& m_files;
  std::unique_ptr<CMainFrame> m_frame;
  QString m_title;
  std::vector<std::string> m_recentFiles;
};

}  // namespace periscans
