/*
 * Puts Qt's own texts into Russian from two sources: a catalogue loaded from disk and a small
 * table compiled in for file type names.
 */
#include "ui/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <cstring>

namespace periscans {

QString QtTranslationsFolder() {
  return QLibraryInfo::path(QLibraryInfo::TranslationsPath);
}

bool InstallRussianQtTranslations(QTranslator& translator, const QString& folder) {
  // An explicit locale: QTranslator::load(QLocale(), ...) would follow the user's languages.
  return translator.load(QLocale(QLocale::Russian, QLocale::Russia), QStringLiteral("qtbase"),
                         QStringLiteral("_"), folder) &&
         QCoreApplication::installTranslator(&translator);
}

QString FileTypeNamesRu::translate(const char* context, const char* sourceText,
                                   const char* /*disambiguation*/, int /*n*/) const {
  // The null checks must precede strcmp, and the context check leaves a "File" or "Folder" of
  // other classes alone.
  if (context == nullptr || sourceText == nullptr || std::strcmp(context, "QAbstractFileIconProvider") != 0) {
    return {};
  }
  // Keys are matched whole, before Qt fills in %1: "%1 File" gives "Файл %1", which becomes "Файл
  // htm".
  static constexpr struct {
    const char* english;
    const char* russian;
  } kNames[] = {
      {"Folder", "Папка"}, {"File Folder", "Папка"}, {"Drive", "Диск"},      {"Shortcut", "Ярлык"},
      {"Alias", "Ярлык"},  {"File", "Файл"},         {"%1 File", "Файл %1"},
  };
  for (const auto& name : kNames) {
    if (std::strcmp(sourceText, name.english) == 0) {
      return QString::fromUtf8(name.russian);
    }
  }
  // A null string makes Qt ask the next installed translator.
  return {};
}

}  // namespace periscans
