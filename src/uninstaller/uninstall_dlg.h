#pragma once
// Dialog 102 of UnInstallPS: the question picture, "OK" (uninstall, then close) and "Отмена"
// (close, nothing changed). GUI thread only.
#include <QDialog>
#include <QImage>
#include <QSize>
#include <QString>
#include <string>

class QLabel;
class QPushButton;

namespace periscans {

class RegistryStore;

// The question the picture asks, as one line of text (for assistive technology).
QString UninstallQuestion();

// The question picture: four lines of bold italic text on cyan, the words blue and "Periscans"
// red, "деинсталлировать" hyphenated between the second and third line, sized to fill `size`
// (device-independent pixels) at `devicePixelRatio`.
QImage DrawQuestionPicture(const QSize& size, qreal devicePixelRatio);

class CUninstallDlg : public QDialog {
  Q_OBJECT

 public:
  // `registry` outlives the dialog; the executables are looked for in `dir`.
  CUninstallDlg(RegistryStore& registry, std::string dir, QWidget* parent = nullptr);

  QLabel* m_picture = nullptr;
  QPushButton* m_btnOk = nullptr;
  QPushButton* m_btnCancel = nullptr;

 private:
  void OnOK();

  RegistryStore& m_registry;
  std::string m_dir;
};

}  // namespace periscans
