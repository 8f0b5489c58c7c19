#include "ui/program_readme.h"

#include <QCoreApplication>
#include <QDir>

#include "core/readme.h"
#include "core/settings.h"
#include "platform/codepage.h"
#include "platform/desktop.h"
#include "platform/fs.h"
#include "platform/reports.h"

namespace periscans {
namespace {

// A native path as the program keeps paths; empty when Windows-1251 cannot spell it.
std::string ProgramPath(const QString& native) {
  const std::string utf8 = native.toStdString();
  return FitsCp1251(utf8) ? Utf8ToCp1251(utf8) : std::string();
}

}  // namespace

std::optional<std::string> ProgramReadme() {
  const QString programDir = QCoreApplication::applicationDirPath();
  std::string checkoutCopy;
  // A program run from its build folder has no installed copy; the checkout's is the one.
  const QString buildDir = QDir::cleanPath(QStringLiteral(PERISCANS_BINARY_DIR));
  if (!programDir.isEmpty() && QDir::cleanPath(programDir).startsWith(buildDir + QLatin1Char('/'))) {
    checkoutCopy = ProgramPath(QStringLiteral(PERISCANS_SOURCE_DIR "/examples/Readme.htm"));
  }
  return FindReadme(CurrentDirectory(), ProgramPath(programDir), checkoutCopy);
}

void OpenProgramReadme(DesktopOpener& opener, MessageReporter& reporter) {
  if (const std::optional<std::string> readme = ProgramReadme()) {
    opener.Open(*readme);
    return;
  }
  reporter.Report(ReadmeMissingMessage(CurrentDirectory()), kProgramTitle, ReportIcon::kWarning);
}

}  // namespace periscans
