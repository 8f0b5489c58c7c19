/*
 * Carries the program's desktop, folder, clipboard and message requests out through Qt, converting
 * between the program's Windows-1251 text and Qt's strings on the way. Report texts and dialog
 * titles are the exception: they arrive as UTF-8. The folder prompt and the message reporter both
 * consult one process-wide ending flag before they show a dialog that would wait for the user.
 */
#include "platform/qt/qt_services.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QUrl>

#include "platform/codepage.h"
#include "platform/fs.h"

namespace periscans {

namespace {
bool g_programEnding = false;
}  // namespace

void SetProgramEnding(bool ending) {
  g_programEnding = ending;
}

bool ProgramEnding() {
  return g_programEnding;
}

QUrl DesktopUrl(const std::string& location) {
  if (IsUrlLocation(location)) {
    return QUrl(QString::fromStdString(Cp1251ToUtf8(location)));
  }
  if (location.empty()) {
    return {};
  }
  const FileLocation file = SplitFileLocation(location);
  // The file's name on disk, byte for byte: percent-encoded, so that even a name that is not
  // UTF-8 reaches the desktop unchanged.
  QByteArray native = QByteArray::fromStdString(ResolvePath(file.path).native);
  if (!native.startsWith('/')) {
    native = QFile::encodeName(QDir::currentPath()) + '/' + native;
  }
  // Slashes stay as separators while "#", "?" and "%" in a name are encoded ("a#b" becomes
  // "a%23b"), so none of them can start a fragment or query. The real fragment is therefore set
  // separately below.
  QUrl url = QUrl::fromEncoded("file://" + native.toPercentEncoding("/"), QUrl::StrictMode);
  if (file.fragment) {
    url.setFragment(QString::fromStdString(Cp1251ToUtf8(*file.fragment)));
  }
  return url;
}

bool QtDesktopOpener::Open(const std::string& location) {
  return QDesktopServices::openUrl(DesktopUrl(location));
}

std::optional<std::string> FolderPathInCp1251(const QString& path) {
  const std::string utf8 = path.toStdString();
  if (!FitsCp1251(utf8)) {
    return std::nullopt;
  }
  return Utf8ToCp1251(utf8);
}

std::optional<std::string> QtFolderPrompt::ChooseFolder(const std::string& title,
                                                        const std::string& startFolder) {
  // The start folder's name on disk, which its Windows-1251 path may spell in another case.
  const QString start = startFolder.empty()
                            ? QDir::homePath()
                            : QFile::decodeName(QByteArray::fromStdString(ResolvePath(startFolder).native));
  // The flag is tested again after each refused folder, so a program asked to end while the
  // warning was open does not show the dialog again.
  while (!ProgramEnding()) {
    const QString dir = QFileDialog::getExistingDirectory(parent_, QString::fromUtf8(title.c_str()), start);
    // Qt returns an empty string when the user cancels.
    if (dir.isEmpty()) {
      return std::nullopt;
    }
    if (std::optional<std::string> path = FolderPathInCp1251(dir)) {
      return path;
    }
    QMessageBox::warning(parent_, QString::fromUtf8(kFolderRefusedCaption),
                         QString::fromUtf8(kFolderRefusedText).arg(dir));
  }
  return std::nullopt;
}

bool QtClipboard::SetText(const std::string& text) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (clipboard == nullptr) {
    return false;
  }
  clipboard->setText(QString::fromStdString(Cp1251ToUtf8(text)));
  return true;
}

void QtMessageReporter::Report(const std::string& text, const std::string& caption, ReportIcon icon) {
  QMessageBox::Icon qicon = QMessageBox::NoIcon;
  switch (icon) {
    case ReportIcon::kError:
      qicon = QMessageBox::Critical;
      break;
    case ReportIcon::kWarning:
      qicon = QMessageBox::Warning;
      break;
    case ReportIcon::kInformation:
      qicon = QMessageBox::Information;
      break;
    case ReportIcon::kNone:
      break;
  }
  // A modal box would wait for an answer here and hold up the exit, so the text goes to stderr
  // instead.
  if (ProgramEnding()) {
    StderrReporter().Report(text, caption, icon);
    return;
  }
  QMessageBox box(qicon, QString::fromUtf8(caption.c_str()), QString::fromUtf8(text.c_str()), QMessageBox::Ok,
                  parent_);
  box.exec();
}

}  // namespace periscans
