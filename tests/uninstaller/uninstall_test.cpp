/*
 * Checks that uninstalling removes the program's own registry keys and its two executables and
 * leaves everything else alone. The fixture gives each test a registry file and a program folder
 * in temporary directories, seeded with another program's values. A test adds settings, a profile
 * or program files, then calls Uninstall directly or works the dialog that takes the same two
 * arguments. Results are read back through a newly opened store or from the file's bytes, so a
 * deletion counts only once it has reached the disk.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>

#include "core/settings.h"
#include "platform/fs.h"
#include "platform/registry.h"
#include "platform/temp_dir.h"
#include "uninstaller/uninstall.h"
#include "uninstaller/uninstall_dlg.h"

namespace periscans::testing {
namespace {

// The paths are literals, not the program's own key constants, so a changed constant makes a test
// fail instead of moving along with it. The first three form a chain, each the parent of the one
// before.
constexpr char kSettings[] = "Software\\Periscans\\Foliant\\Settings";
constexpr char kFoliant[] = "Software\\Periscans\\Foliant";
constexpr char kCompany[] = "Software\\Periscans";
constexpr char kRecentFiles[] = "Software\\Periscans\\Periscans\\Recent File List";
constexpr char kOtherApp[] = "Software\\Other\\App";

// A registry file as a user's machine has it: the program's settings, optionally its profile, and
// keys of other programs that must survive.
class UninstallTest : public ::testing::Test {
 public:
  void SetUp() override {
    ASSERT_TRUE(registry->SetValue(kOtherApp, "Name", RegValue::Sz("other")).ok());
    // This value sits on the parent of the company key and shows up a deletion that climbs one
    // step too far.
    ASSERT_TRUE(registry->SetValue("Software", "Top", RegValue::Dword(7)).ok());
  }
  void WriteSettings() {
    ASSERT_TRUE(registry->SetValue(kSettings, "Size", RegValue::Sz("1 2 3 4")).ok());
    ASSERT_TRUE(registry->SetValue(kSettings, "LogFont_1", RegValue::Binary(std::string(32, '\1'))).ok());
  }
  // The profile lies beneath the company key but beside Foliant, so it keeps the company key alive
  // without holding back the two keys below.
  void WriteProfile() {
    ASSERT_TRUE(registry->SetValue(kRecentFiles, "File1", RegValue::Sz("/home/u/doc")).ok());
  }
  bool HasKey(const char* key) {
    // A fresh store: what another process reading the file would find.
    return OpenFileRegistry(registryPath)->OpenKey(key).ok();
  }
  // Everything that is not the program's own must be exactly as it was.
  void ExpectOthersKept() {
    // A failed ASSERT here leaves only this helper; the calling test carries on.
    auto fresh = OpenFileRegistry(registryPath);
    RegValue v;
    ASSERT_TRUE(fresh->QueryValue(kOtherApp, "Name", 64, &v).ok());
    EXPECT_EQ(v, RegValue::Sz("other"));
    ASSERT_TRUE(fresh->QueryValue("Software", "Top", 64, &v).ok());
    EXPECT_EQ(v, RegValue::Dword(7));
    EXPECT_FALSE(std::filesystem::exists(registryPath + ".bad"));
  }
  // Only the first two names are to be deleted. The rest are near misses by case, extension or
  // folder, so the file system must tell "Periscans" from "periscans".
  void MakeProgramFiles(const TempDir& where) {
    for (const char* name : {"Periscans", "UnInstallPS", "periscans", "Periscans.exe", "UnInstallPS.exe",
                             "SelFold.dat", "Readme.htm", "sub/Periscans"}) {
      where.Write(name, name);
    }
  }
  // The status is that of a link itself, so a link left behind counts as present even when its
  // target is gone.
  static bool Exists(const TempDir& where, const char* name) {
    return std::filesystem::exists(std::filesystem::symlink_status(where / name));
  }

  // Declaration order matters: the path is built from the folder and the store is opened from the
  // path. Destruction runs in reverse, so the store goes before its folder.
  TempDir home;
  std::string registryPath = home / "config/registry.reg";
  std::unique_ptr<RegistryStore> registry = OpenFileRegistry(registryPath);
  TempDir programDir;
};

TEST_F(UninstallTest, KeysGoDeepestFirstEachOnlyAfterTheOneBelowIt) {
  struct Case {
    const char* what;
    std::function<void(UninstallTest&)> setup;
    // Counts the chain from the deepest key up, stopping at the first that cannot go. With
    // settings and a profile, Settings and Foliant go and the company key still holds the profile,
    // giving 2. A missing Settings key also stops it, so even an empty company key stays and the
    // count is 0.
    int keysDeleted;
    std::map<std::string, bool> keysAfter;
  } cases[] = {
      {"settings and the profile beneath the company key",
       [](UninstallTest& t) {
         t.WriteSettings();
         t.WriteProfile();
       },
       2,
       {{kSettings, false}, {kFoliant, false}, {kCompany, true}, {kRecentFiles, true}}},
      {"settings without a profile",
       [](UninstallTest& t) { t.WriteSettings(); },
       3,
       {{kSettings, false}, {kFoliant, false}, {kCompany, false}}},
      {"no settings key, with the profile",
       [](UninstallTest& t) { t.WriteProfile(); },
       0,
       {{kCompany, true}, {kRecentFiles, true}}},
      {"no settings key, an empty company key",
       [](UninstallTest& t) { ASSERT_TRUE(t.registry->CreateKey(kCompany).ok()); },
       0,
       {{kCompany, true}}},
      {"another key beside the settings",
       [](UninstallTest& t) {
         t.WriteSettings();
         // Settings goes, but Foliant still holds this key and stops the climb: 1.
         ASSERT_TRUE(t.registry->CreateKey("Software\\Periscans\\Foliant\\Other").ok());
       },
       1,
       {{kSettings, false}, {kFoliant, true}, {"Software\\Periscans\\Foliant\\Other", true}}},
      {"a key beneath the settings",
       [](UninstallTest& t) {
         t.WriteSettings();
         ASSERT_TRUE(t.registry->CreateKey("Software\\Periscans\\Foliant\\Settings\\Deeper").ok());
       },
       0,
       {{kSettings, true}, {kFoliant, true}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The rows share one registry, so what the last row left is cleared first, children before
    // parents. Results are ignored because many of these keys do not exist.
    for (const char* key :
         {"Software\\Periscans\\Foliant\\Settings\\Deeper", "Software\\Periscans\\Foliant\\Other", kSettings,
          kFoliant, kRecentFiles, "Software\\Periscans\\Periscans", kCompany}) {
      registry->DeleteKey(key);
    }
    c.setup(*this);
    MakeProgramFiles(programDir);

    const UninstallResult result = Uninstall(*registry, programDir.path());
    EXPECT_EQ(result.keysDeleted, c.keysDeleted);
    // A key that a row does not list is not checked.
    for (const auto& [key, present] : c.keysAfter) {
      EXPECT_EQ(HasKey(key.c_str()), present) << key;
    }
    ExpectOthersKept();
    // The executables go whatever became of the keys; nothing else does.
    EXPECT_TRUE(result.files[0].ok());
    EXPECT_TRUE(result.files[1].ok());
    EXPECT_FALSE(Exists(programDir, "Periscans"));
    EXPECT_FALSE(Exists(programDir, "UnInstallPS"));
    for (const char* kept :
         {"periscans", "Periscans.exe", "UnInstallPS.exe", "SelFold.dat", "Readme.htm", "sub/Periscans"}) {
      EXPECT_TRUE(Exists(programDir, kept)) << kept;
    }
  }
}

TEST_F(UninstallTest, MissingOrUnremovableFilesAreLeftAndTheOtherIsStillTried) {
  WriteSettings();
  programDir.MakeDir("Periscans");  // a folder of that name is not the program
  programDir.Write("Periscans/inner", "x");
  TempDir outside;
  const std::string target = outside.Write("UnInstallPS", "real");
  ASSERT_EQ(::symlink(target.c_str(), (programDir / "UnInstallPS").c_str()), 0);

  UninstallResult result = Uninstall(*registry, programDir.path());
  EXPECT_EQ(result.keysDeleted, 3);
  // The first result is for Periscans, the second for UnInstallPS; a failure of the first must not
  // stop the second.
  EXPECT_FALSE(result.files[0].ok());
  EXPECT_TRUE(result.files[1].ok());
  EXPECT_TRUE(Exists(programDir, "Periscans/inner"));
  EXPECT_FALSE(Exists(programDir, "UnInstallPS"));  // the link went; what it named did not
  EXPECT_EQ(Slurp(target), "real");

  // A second run finds nothing of either kind and deletes nothing.
  result = Uninstall(*registry, programDir.path());
  EXPECT_EQ(result.keysDeleted, 0);
  // Only the second file is asked about, since the folder named Periscans is still there.
  EXPECT_TRUE(result.files[1].IsNotFound());
  ExpectOthersKept();
}

// --- The dialog.

bool HasPixel(const QImage& image, const std::function<bool(QColor)>& wanted) {
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (wanted(image.pixelColor(x, y))) {
        return true;
      }
    }
  }
  return false;
}

TEST_F(UninstallTest, DialogTemplatePictureAndAccessibleTexts) {
  CUninstallDlg dlg(*registry, programDir.path());
  EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Деинсталляция программы Periscans"));
  EXPECT_EQ(dlg.m_btnOk->text(), QStringLiteral("OK"));
  EXPECT_TRUE(dlg.m_btnOk->isDefault());
  EXPECT_EQ(dlg.m_btnCancel->text(), QStringLiteral("Отмена"));
  EXPECT_LT(dlg.m_btnOk->y(), dlg.m_btnCancel->y());
  // right() is the last column inside the picture: one at x 0 and 100 wide gives 99, so a button
  // at 100 passes.
  EXPECT_LT(dlg.m_picture->geometry().right(), dlg.m_btnOk->x());

  const QImage picture = dlg.m_picture->pixmap().toImage();
  ASSERT_FALSE(picture.isNull());
  EXPECT_EQ(picture.pixelColor(1, 1), QColor(0, 255, 255));
  // The cyan background is blue enough but has green at 255, so it cannot pass for the blue looked
  // for here.
  EXPECT_TRUE(HasPixel(picture, [](QColor c) { return c.blue() > 200 && c.red() < 60 && c.green() < 60; }));
  EXPECT_TRUE(HasPixel(picture, [](QColor c) { return c.red() > 200 && c.green() < 60 && c.blue() < 60; }));

  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(dlg.m_picture);
  ASSERT_NE(a, nullptr);
  EXPECT_FALSE(a->text(QAccessible::Name).isEmpty());
  EXPECT_EQ(a->text(QAccessible::Description),
            QStringLiteral("Вы действительно хотите деинсталлировать программу Periscans ?"));
  for (QPushButton* b : {dlg.m_btnOk, dlg.m_btnCancel}) {
    QAccessibleInterface* button = QAccessible::queryAccessibleInterface(b);
    ASSERT_NE(button, nullptr);
    // Qt drops a mnemonic's ampersand from the accessible name, so this equality holds only for
    // captions without one.
    EXPECT_EQ(button->text(QAccessible::Name), b->text());
  }
}

TEST_F(UninstallTest, OkFromAnotherDirectoryDeletesTheKeysButNotTheProgramsFiles) {
  WriteSettings();
  MakeProgramFiles(programDir);
  TempDir elsewhere;
  const std::string oldCwd = CurrentDirectory();
  // The working directory belongs to the whole process, so it must be restored before the test
  // ends. The checks in the block are EXPECTs, which do not return early and skip that.
  ASSERT_EQ(::chdir(elsewhere.path().c_str()), 0);
  {
    CUninstallDlg dlg(*registry, ".");
    dlg.show();
    dlg.m_btnOk->click();
    // The dialog accepts even though "." holds neither executable.
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_FALSE(dlg.isVisible());
  }
  ASSERT_EQ(::chdir(oldCwd.c_str()), 0);
  EXPECT_FALSE(HasKey(kSettings));
  EXPECT_FALSE(HasKey(kCompany));
  EXPECT_TRUE(Exists(programDir, "Periscans"));
  EXPECT_TRUE(Exists(programDir, "UnInstallPS"));
  ExpectOthersKept();
}

TEST_F(UninstallTest, CancelEscapeAndTheCloseBoxChangeNothing) {
  WriteSettings();
  WriteProfile();
  MakeProgramFiles(programDir);
  const std::string before = Slurp(registryPath);
  const std::function<void(CUninstallDlg&)> ways[] = {
      [](CUninstallDlg& d) { d.m_btnCancel->click(); },
      [](CUninstallDlg& d) {
        // sendEvent delivers at once and does not take ownership, so the event can live on the
        // stack.
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(&d, &escape);
      },
      [](CUninstallDlg& d) { d.close(); },
  };
  for (const auto& close : ways) {
    CUninstallDlg dlg(*registry, programDir.path());
    dlg.show();
    close(dlg);
    // Rejected is also the result of a dialog not yet finished, so it is the visibility that
    // proves this one closed.
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    EXPECT_EQ(Slurp(registryPath), before);
    EXPECT_TRUE(Exists(programDir, "Periscans"));
    EXPECT_TRUE(Exists(programDir, "UnInstallPS"));
  }
}

TEST(UninstallKeys, AreTheKeysTheProgramWrites) {
  EXPECT_STREQ(kUninstallKeys[0], kSettingsKey);
  EXPECT_STREQ(kUninstallKeys[2], kCompanyKey);
  // rfind from position 0 is a prefix test: the profile must lie under the company key, or it
  // would not keep that key from being deleted.
  EXPECT_EQ(std::string(kProfileKey).rfind(kUninstallKeys[2], 0), 0u);
}

}  // namespace
}  // namespace periscans::testing
