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

// The names of file types that Qt's file dialogs show in their "Тип" column ("Folder", "htm
// File", ...), which Qt's Russian catalogue leaves untranslated. Install it like any translator,
// next to the catalogue; it translates nothing else.
class FileTypeNamesRu : public QTranslator {
 public:
  using QTranslator::QTranslator;
  bool isEmpty() const override { return false; }
  QString translate(const char* context, const char* sourceText, const char* disambiguation = nullptr,
                    int n = -1) const override;
};

}  // namespace periscans
