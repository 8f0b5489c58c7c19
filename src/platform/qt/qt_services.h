#pragma once
// The window-system services on Qt. GUI thread only.
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>
#include <optional>
#include <string>

#include "platform/clipboard.h"
#include "platform/desktop.h"
#include "platform/folder_prompt.h"
#include "platform/reports.h"

namespace periscans {

// The URL the opener hands to the desktop for `location` (Windows-1251): a URL's text decoded; a
// file location read by SplitFileLocation, its path resolved onto the file it names (ResolvePath)
// and made a file: URL of its name on disk (a relative path taken from the current directory),
// with the fragment, if any. Empty for an empty location.
QUrl DesktopUrl(const std::string& location);

// Once the program has been asked to end (a termination signal: a logout, `kill`), no new modal
// box or prompt is shown: QtMessageReporter writes its message to stderr and returns at once, and
// QtFolderPrompt answers as if cancelled, so that nothing holds the way out.
void SetProgramEnding(bool ending = true);
bool ProgramEnding();

// QDesktopServices::openUrl with DesktopUrl(location), so no text ever reaches a shell.
class QtDesktopOpener : public DesktopOpener {
 public:
  bool Open(const std::string& location) override;
};

// The caption and text (UTF-8; "%1" is the folder's path) of the message that refuses a folder
// whose path has a character with no Windows-1251 byte.
inline constexpr char kFolderRefusedCaption[] = "Ошибка";
inline constexpr char kFolderRefusedText[] =
    "Путь к папке «%1» содержит знаки, которых нет в кодировке Windows-1251. "
    "Программа не сможет работать с этой папкой. Выберите другую папку.";

// A chosen folder's path in Windows-1251; nullopt when a character of it has no Windows-1251 byte.
std::optional<std::string> FolderPathInCp1251(const QString& path);

// QFileDialog::getExistingDirectory, owned by `parent` (may be null); a folder that
// FolderPathInCp1251 refuses is reported (warning box) and the dialog shown again. A start folder
// that does not exist leaves the choice of the first folder shown to the dialog.
class QtFolderPrompt : public FolderPrompt {
 public:
  explicit QtFolderPrompt(QWidget* parent = nullptr) : parent_(parent) {}
  void setParent(QWidget* parent) { parent_ = parent; }
  std::optional<std::string> ChooseFolder(const std::string& title,
                                          const std::string& startFolder = {}) override;

 private:
  QPointer<QWidget> parent_;
};

class QtClipboard : public Clipboard {
 public:
  bool SetText(const std::string& text) override;
};

// QMessageBox with the caption, text and icon given (error = Critical, warning = Warning).
class QtMessageReporter : public MessageReporter {
 public:
  explicit QtMessageReporter(QWidget* parent = nullptr) : parent_(parent) {}
  void setParent(QWidget* parent) { parent_ = parent; }
  void Report(const std::string& text, const std::string& caption, ReportIcon icon) override;

 private:
  QPointer<QWidget> parent_;
};

}  // namespace periscans
