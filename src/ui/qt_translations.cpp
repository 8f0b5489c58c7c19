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
  const QLocale russian(QLocale::Russian, QLocale::Russia);
  if (!translator.load(russian, QStringLiteral("qtbase"), QStringLiteral("_"), folder) ||
      !QCoreApplication::installTranslator(&translator)) {
    return false;
  }
  QLocale::setDefault(russian);
  return true;
}

}  // namespace periscans
