#include "ui/favorites_dialogs.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QValidator>

#include "platform/qt/dialog_units.h"

namespace periscans {

namespace {

const QString kSectionPrompt = QStringLiteral("Выберите или создайте раздел в \"Избранном\":");
const QString kDeleteQuestion =
    QStringLiteral("       Вы действительно хотите удалить эту статью из \"Избранного\" ?");

// The section field does not scroll: typing stops when the text fills its width. A section name
// is one line of the favourites file, so a line break is never taken either.
class FieldWidthValidator : public QValidator {
 public:
  explicit FieldWidthValidator(QLineEdit* edit) : QValidator(edit), m_edit(edit) {}

  State validate(QString& input, int& /*pos*/) const override {
    if (input.contains(QLatin1Char('\r')) || input.contains(QLatin1Char('\n'))) {
      return Invalid;
    }
    // The frame and the edit's own margin of 2 pixels on each side.
    const int frame = m_edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, m_edit);
    const QMargins margins = m_edit->textMargins();
    const int room = m_edit->width() - 2 * (frame + 2) - margins.left() - margins.right();
    return QFontMetrics(m_edit->font()).horizontalAdvance(input) <= room ? Acceptable : Invalid;
  }

 private:
  QLineEdit* m_edit;
};

QPushButton* NewButton(const QString& text, const char* objectName, const QRect& place, QDialog* dialog) {
  auto* button = new QPushButton(text, dialog);
  button->setObjectName(QLatin1String(objectName));
  button->setGeometry(place);
  return button;
}

}  // namespace

CFavSectionDlg::CFavSectionDlg(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint) {
  // Without a caption bar the prompt is what names the dialog.
  setAccessibleName(kSectionPrompt);
  setFont(DialogFont());
  const DialogUnits du(font());
  setFixedSize(du.X(187), du.Y(94));

  auto* prompt = new QLabel(kSectionPrompt, this);
  prompt->setGeometry(du.Rect(7, 7, 173, 11));

  m_cbSection = new QComboBox(this);
  m_cbSection->setObjectName(QStringLiteral("sectionBox"));  // 1007
  m_cbSection->setEditable(true);
  // A typed name is used as it is: no completion from the list (it ignores letter case) and the
  // list is not extended by typing.
  m_cbSection->setCompleter(nullptr);
  m_cbSection->setInsertPolicy(QComboBox::NoInsert);
  m_cbSection->setDuplicatesEnabled(true);
  const QRect field = du.Rect(7, 18, 173, 50);
  m_cbSection->setGeometry(field.x(), field.y(), field.width(), m_cbSection->sizeHint().height());
  m_cbSection->lineEdit()->setValidator(new FieldWidthValidator(m_cbSection->lineEdit()));
  m_cbSection->setAccessibleName(kSectionPrompt);
  prompt->setBuddy(m_cbSection);

  m_btnOk = NewButton(QStringLiteral("OK"), "okButton", du.Rect(35, 73, 50, 14), this);
  m_btnOk->setDefault(true);
  connect(m_btnOk, &QPushButton::clicked, this, &QDialog::accept);
  m_btnCancel = NewButton(QStringLiteral("Cancel"), "cancelButton", du.Rect(101, 73, 50, 14), this);
  connect(m_btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void CFavSectionDlg::OnInitDialog(const QStringList& sectionNames) {
  m_cbSection->clear();
  m_cbSection->addItems(sectionNames);
  // Adding the names leaves the field as it was set.
  m_cbSection->setCurrentIndex(-1);
  m_cbSection->setEditText(m_strSection);
  m_cbSection->setFocus(Qt::OtherFocusReason);
  m_cbSection->lineEdit()->selectAll();
}

int CFavSectionDlg::DoModal(const QStringList& sectionNames) {
  OnInitDialog(sectionNames);
  const int result = exec();
  if (result == QDialog::Accepted) {
    m_strSection = m_cbSection->currentText();
  }
  return result;
}

CConfirmDeleteDlg::CConfirmDeleteDlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Подтвердите удаление"));
  setFont(DialogFont());
  const DialogUnits du(font());
  setFixedSize(du.X(158), du.Y(65));

  m_edTitle = new QLineEdit(this);
  m_edTitle->setObjectName(QStringLiteral("titleField"));  // 1023
  m_edTitle->setReadOnly(true);
  m_edTitle->setGeometry(du.Rect(7, 7, 144, 12));
  m_edTitle->setAccessibleName(QStringLiteral("Статья"));

  auto* question = new QLabel(kDeleteQuestion, this);
  question->setWordWrap(true);
  question->setGeometry(du.Rect(7, 23, 144, 18));
  m_edTitle->setAccessibleDescription(kDeleteQuestion);

  m_btnOk = NewButton(QStringLiteral("OK"), "okButton", du.Rect(21, 44, 50, 14), this);
  m_btnOk->setDefault(true);
  connect(m_btnOk, &QPushButton::clicked, this, &QDialog::accept);
  m_btnCancel = NewButton(QStringLiteral("Отменить"), "cancelButton", du.Rect(87, 44, 50, 14), this);
  connect(m_btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

int CConfirmDeleteDlg::DoModal() {
  // A title with a summary is one line in the field.
  QString shown = m_strTitle;
  shown.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
  m_edTitle->setText(shown);
  m_edTitle->setCursorPosition(0);
  m_edTitle->setFocus(Qt::OtherFocusReason);
  return exec();
}

}  // namespace periscans
