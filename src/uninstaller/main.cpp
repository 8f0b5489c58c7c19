// UnInstallPS: asks whether Periscans is to be uninstalled and, on "OK", deletes its settings
// keys and its two executables in the current directory. Ends when the dialog closes.
#include <QApplication>
#include <memory>

#include "platform/registry.h"
#include "uninstaller/uninstall_dlg.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("UnInstallPS"));
  // The same file and the same locking as the program itself.
  const std::unique_ptr<periscans::RegistryStore> registry =
      periscans::OpenFileRegistry(periscans::DefaultRegistryPath());
  periscans::CUninstallDlg dialog(*registry, ".");
  dialog.exec();
  return 0;
}
