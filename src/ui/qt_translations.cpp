#include "ui/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>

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

}  // namespace periscans
