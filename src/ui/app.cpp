/*
 * Connects the command line, the frame's command signals and the file dialogs to a document that
 * is no more than a title. InitInstance comes first: it loads the recent files, creates the frame
 * and routes its signals to the command handlers. A file from the command line or the open dialog
 * goes through OpenDocument, which sets the title and records the path; a save does both itself
 * once its write succeeds. The recent files stay in memory until the destructor stores them.
 */
#include "ui/app.h"

#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

#include "core/frame_logic.h"
#include "core/settings.h"
#include "platform/desktop.h"
#include "platform/fs.h"
#include "platform/qt/dialog_units.h"
#include "ui/left_view.h"

namespace periscans {

namespace {

bool CanOpenForReading(const std::string& path) {
  // Directories are refused here because open() with O_RDONLY succeeds on them, so the descriptor
  // alone would not tell them from files.
  if (path.empty() || IsNativeDirectory(path)) {
    return false;
  }
  // Non-blocking: a FIFO named on the command line would otherwise hold the start until some
  // other program opened it for writing. The document is never read, only opened.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    return false;
  }
  ::close(fd);
  return true;
}

}  // namespace

std::optional<std::string> QtDocumentFilePrompt::OpenFileName(QWidget* parent) {
  const QString name = QFileDialog::getOpenFileName(parent, QStringLiteral("Открыть"));
  if (name.isEmpty()) {
    return std::nullopt;
  }
  return name.toStdString();
}

std::optional<std::string> QtDocumentFilePrompt::SaveFileName(QWidget* parent) {
  // The dialog itself asks before an existing file is replaced.
  const QString name = QFileDialog::getSaveFileName(parent, QStringLiteral("Сохранить как"));
  if (name.isEmpty()) {
    return std::nullopt;
  }
  return name.toStdString();
}

CAboutDlg::CAboutDlg(DesktopOpener& opener, QWidget* parent) : QDialog(parent), m_opener(opener) {
  setWindowTitle(QStringLiteral("О программе Periscan"));
  setFont(DialogFont());
  // Must follow setFont: the units are derived from the dialog's font, and the geometry below is
  // scaled by them.
  const DialogUnits du(font());
  setFixedSize(du.X(206), du.Y(57));

  auto* icon = new QLabel(this);
  icon->setGeometry(du.Rect(11, 17, 20, 20));
  icon->setAlignment(Qt::AlignCenter);
  QIcon appIcon = QApplication::windowIcon();
  if (appIcon.isNull()) {
    appIcon = style()->standardIcon(QStyle::SP_MessageBoxInformation);
  }
  // Each side is capped separately at 32 pixels, so a 30 by 40 label asks for a 30 by 32 pixmap.
  icon->setPixmap(appIcon.pixmap(icon->size().boundedTo(QSize(32, 32))));

  auto* version = new QLabel(QStringLiteral("Periscans Version 3.1.1"), this);
  version->setGeometry(du.Rect(40, 10, 89, 8));
  auto* line2 = new QLabel(QStringLiteral("Оглавления журналов"), this);
  line2->setGeometry(du.Rect(40, 24, 89, 8));

  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  ok->setGeometry(du.Rect(153, 18, 40, 14));
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);

  auto* author = new QLabel(QStringLiteral("Автор программы, E-mail:"), this);
  author->setGeometry(du.Rect(14, 38, 92, 11));

  m_btnMail = new QPushButton(QString::fromLatin1(kAuthorMail), this);
  m_btnMail->setObjectName(QStringLiteral("mailButton"));  // control 1003
  m_btnMail->setFlat(true);
  m_btnMail->setStyleSheet(QStringLiteral("text-align: left; padding: 0px;"));
  m_btnMail->setCursor(Qt::PointingHandCursor);
  // Push buttons in a dialog are auto-default, so with the focus here Enter would otherwise open
  // the mail link instead of pressing OK.
  m_btnMail->setAutoDefault(false);
  m_btnMail->setGeometry(du.Rect(113, 38, 84, 11));
  connect(m_btnMail, &QPushButton::clicked, this, &CAboutDlg::OnMail);
}

void CAboutDlg::OnMail() {
  // The dialog stays open; what the desktop does with the link is all the user sees.
  m_opener.Open(std::string("mailto:") + kAuthorMail);
}

CFoliantApp::CFoliantApp(const FrameServices& services, DocumentFilePrompt& files)
    : m_services(services), m_files(files) {}

CFoliantApp::~CFoliantApp() {
  // Explicit, because members are destroyed in reverse order of declaration: left to that,
  // m_recentFiles and m_title would go before the frame, whose handlers use them.
  m_frame.reset();
  WriteRecentFiles(*m_services.registry, m_recentFiles);
}

bool CFoliantApp::InitInstance(const QStringList& arguments) {
  // Read before the early return below, since the destructor writes the list back even when
  // InitInstance fails; an unread list would be stored as empty.
  m_recentFiles = ReadRecentFiles(*m_services.registry);
  QString file;
  // The first non-empty argument wins: for "", "a.txt", "b.txt" the document is a.txt and the rest
  // is ignored.
  for (const QString& arg : arguments) {
    if (!arg.isEmpty()) {
      file = arg;
      break;
    }
  }
  // A document that cannot be opened ends the program before any window or prompt appears.
  if (!file.isEmpty() && !CanOpenForReading(file.toStdString())) {
    m_services.reporter->Report("Failed to open document.", kProgramTitle, ReportIcon::kWarning);
    return false;
  }
  m_frame = std::make_unique<CMainFrame>(m_services);
  // The frame is also the context object, so these connections end with it and the lambdas cannot
  // run after it is gone.
  QObject::connect(m_frame.get(), &CMainFrame::newDocumentRequested, m_frame.get(),
                   [this] { OnNewDocument(); });
  QObject::connect(m_frame.get(), &CMainFrame::openDocumentRequested, m_frame.get(),
                   [this] { OnFileOpen(); });
  QObject::connect(m_frame.get(), &CMainFrame::saveDocumentRequested, m_frame.get(),
                   [this] { OnFileSave(); });
  QObject::connect(m_frame.get(), &CMainFrame::aboutRequested, m_frame.get(), [this] { OnAppAbout(); });
  if (file.isEmpty()) {
    OnNewDocument();
  } else {
    OpenDocument(file.toStdString());
  }
  return true;
}

void CFoliantApp::SetTitle(const QString& title) {
  m_title = title;
  // The title is kept even without a frame; with one, "a.txt" gives the caption "a.txt - Foliant".
  if (m_frame) {
    m_frame->setWindowTitle(title + QStringLiteral(" - ") + QString::fromLatin1(kFrameTitle));
  }
}

void CFoliantApp::OnNewDocument() {
  SetTitle(QString::fromUtf8(kDocumentTitle));
  if (m_frame) {
    m_frame->InvalidateRightView();
  }
}

bool CFoliantApp::OpenDocument(const std::string& path) {
  if (!CanOpenForReading(path)) {
    m_services.reporter->Report("Failed to open document.", kProgramTitle, ReportIcon::kWarning);
    return false;
  }
  const QFileInfo info(QString::fromStdString(path));
  // The document's contents are never read: the file only names it.
  SetTitle(info.fileName());
  // Stored as an absolute path, so the entry does not depend on the working directory of a later
  // run.
  AddRecentFile(m_recentFiles, info.absoluteFilePath().toStdString());
  if (m_frame) {
    m_frame->InvalidateRightView();
  }
  return true;
}

void CFoliantApp::OnFileOpen() {
  const std::optional<std::string> path = m_files.OpenFileName(m_frame.get());
  if (path) {
    OpenDocument(*path);
  }
}

void CFoliantApp::OnFileSave() {
  const std::optional<std::string> path = m_files.SaveFileName(m_frame.get());
  if (!path) {
    return;
  }
  // The title and the recent files change only after the write succeeds, so a failure leaves the
  // previous document named.
  if (!WriteNativeFileAtomic(*path, std::string_view()).ok()) {
    m_services.reporter->Report("Failed to save document.", kProgramTitle, ReportIcon::kWarning);
    return;
  }
  const QFileInfo info(QString::fromStdString(*path));
  SetTitle(info.fileName());
  AddRecentFile(m_recentFiles, info.absoluteFilePath().toStdString());
}

void CFoliantApp::OnAppAbout() {
  CAboutDlg dialog(*m_services.opener, m_frame.get());
  dialog.exec();
}

}  // namespace periscans
