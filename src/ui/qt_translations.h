#pragma once
// Qt's own texts (standard buttons, the file, folder and font dialogs) in Russian, whatever the
// user's locale: every text of the program itself is Russian. GUI thread only.
#include <QString>
#include <QTranslator>

namespace periscans {

// Qt's folder of translation catalogues (QLibraryInfo::TranslationsPath).
QString QtTranslationsFolder();

// Loads Qt's Russian catalogue ("qtbase_ru.qm" in `folder`) into `translator` and installs it in
// the application, which must exist. False, with nothing installed, when the catalogue cannot be
// loaded: Qt's texts then stay English. The translation ends when `translator` is destroyed.
bool InstallRussianQtTranslations(QTranslator& translator, const QString& folder = QtTranslationsFolder());

}  // namespace periscans
