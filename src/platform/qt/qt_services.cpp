#include "platform/qt/qt_services.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QUrl>

namespace periscans {

bool IsUrlLocation(const std::string& location) {
  const QString text = QString::fromUtf8(location.data(), static_cast<qsizetype>(location.size()));
  for (const char* scheme : {"http:", "https:", "file:", "mailto:"}) {
    if (text.startsWith(QLatin1String(scheme), Qt::CaseInsensitive)) {
      return true;
    }
  }
  return false;
}

bool QtDesktopOpener::Open(const std::string& location) {
  const QString text = QString::fromUtf8(location.data(), static_cast<qsizetype>(location.size()));
  const QUrl url = IsUrlLocation(location) ? QUrl(text) : QUrl::fromLocalFile(text);
  return QDesktopServices::openUrl(url);
}

std::optional<std::string> QtFolderPrompt::ChooseFolder(const std::string& title,
                                                        const std::string& startFolder) {
  const QString start = startFolder.empty() ? QDir::homePath() : QString::fromUtf8(startFolder.c_str());
  const QString dir = QFileDialog::getExistingDirectory(parent_, QString::fromUtf8(title.c_str()), start);
  if (dir.isEmpty()) {
    return std::nullopt;
  }
  return dir.toUtf8().toStdString();
}

bool QtClipboard::SetText(const std::string& text) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (clipboard == nullptr) {
    return false;
  }
  clipboard->setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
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
  QMessageBox box(qicon, QString::fromUtf8(caption.c_str()), QString::fromUtf8(text.c_str()), QMessageBox::Ok,
                  parent_);
  box.exec();
}

}  // namespace periscans
