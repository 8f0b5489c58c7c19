#include <gtest/gtest.h>

#include <QAbstractFileIconProvider>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPushButton>
#include <QTimer>
#include <QTranslator>
#include <functional>

#include "platform/codepage.h"
#include "platform/qt/qt_services.h"
#include "platform/temp_dir.h"
#include "ui/qt_translations.h"

namespace periscans::testing {
namespace {

QString CancelText() {
  const QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  return box.button(QDialogButtonBox::Cancel)->text();
}

// Runs `inside` on the folder prompt's dialog once it is up, then cancels the dialog. Polls
// instead of guessing when the dialog appears.
void WhenFolderDialogOpens(const std::function<void(QFileDialog&)>& inside, bool* seen) {
  auto* poll = new QTimer(qApp);
  poll->setInterval(10);
  QObject::connect(poll, &QTimer::timeout, poll, [=] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* dialog = qobject_cast<QFileDialog*>(w);
      if (dialog != nullptr && dialog->isVisible()) {
        poll->deleteLater();
        *seen = true;
        inside(*dialog);
        dialog->reject();
        return;
      }
    }
  });
  poll->start();
}

TEST(QtTranslations, QtDialogsSpeakRussianWhateverTheLocale) {
  const QLocale previous;
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  EXPECT_EQ(CancelText(), QStringLiteral("Cancel"));
  {
    QTranslator translator;
    ASSERT_TRUE(InstallRussianQtTranslations(translator)) << QtTranslationsFolder().toStdString();
    EXPECT_EQ(CancelText(), QStringLiteral("Отмена"));

    // The working-directory prompt: Russian buttons, the title given, opened at the folder given
    // (a Windows-1251 path, found on disk whatever its case).
    TempDir dir;
    const std::string start = dir.MakeDir("Журналы");
    bool seen = false;
    WhenFolderDialogOpens(
        [&](QFileDialog& dialog) {
          EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Выберите папку"));
          EXPECT_EQ(dialog.directory().absolutePath(), QString::fromStdString(start));
          QStringList buttons;
          for (const QPushButton* button : dialog.findChildren<QPushButton*>()) {
            buttons << button->text();
          }
          EXPECT_TRUE(buttons.contains(QStringLiteral("&Выбрать"))) << buttons.join(',').toStdString();
          EXPECT_TRUE(buttons.contains(QStringLiteral("Отмена"))) << buttons.join(',').toStdString();
        },
        &seen);
    QtFolderPrompt prompt;
    EXPECT_EQ(prompt.ChooseFolder("Выберите папку", Utf8ToCp1251(dir / "журналы")), std::nullopt);
    EXPECT_TRUE(seen);

    // No start folder: the user's home folder.
    seen = false;
    WhenFolderDialogOpens(
        [](QFileDialog& dialog) { EXPECT_EQ(dialog.directory().absolutePath(), QDir::homePath()); }, &seen);
    EXPECT_EQ(prompt.ChooseFolder("Выберите папку"), std::nullopt);
    EXPECT_TRUE(seen);
  }
  // The translation ends with its translator.
  EXPECT_EQ(CancelText(), QStringLiteral("Cancel"));
  QLocale::setDefault(previous);
}

// The dialogs' type column: Qt's catalogue has no Russian for a folder's. (Files are named by the
// MIME database, in the user's language.)
TEST(QtTranslations, FileTypeNamesInRussian) {
  TempDir dir;
  const QAbstractFileIconProvider provider;
  const QFileInfo folder(QString::fromStdString(dir.path()));
  EXPECT_EQ(provider.type(folder), QStringLiteral("Folder"));
  {
    FileTypeNamesRu names;
    ASSERT_TRUE(QCoreApplication::installTranslator(&names));
    EXPECT_EQ(provider.type(folder), QStringLiteral("Папка"));
    EXPECT_EQ(CancelText(), QStringLiteral("Cancel"));  // nothing else
  }
  EXPECT_EQ(provider.type(folder), QStringLiteral("Folder"));
}

TEST(QtTranslations, MissingCatalogueInstallsNothing) {
  TempDir empty;
  QTranslator translator;
  EXPECT_FALSE(InstallRussianQtTranslations(translator, QString::fromStdString(empty.path())));
  EXPECT_EQ(CancelText(), QStringLiteral("Cancel"));
}

}  // namespace
}  // namespace periscans::testing
