/*
 * Edits the table of journal types: a list of folder names, with a contents path and a display
 * name for the row chosen. m_sel is the index of the row being edited, -1 for none, and it counts
 * the same in m_table and in the list, so both have to change together. Choosing a row loads its
 * two strings into members and from there into the fields; Apply goes the other way, through the
 * code page check and the table's own rules. Leaving a row with changed fields asks first whether
 * to apply them. The folder name for a new row comes from a small second dialog.
 */
#include "ui/journal_types_dlg.h"

#include <QFontMetrics>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalBlocker>
#include <optional>
#include <utility>

#include "core/journal_types.h"
#include "core/settings.h"
#include "platform/codepage.h"
#include "platform/qt/dialog_units.h"
#include "ui/choice_list.h"
#include "ui/context_help.h"

namespace periscans {

namespace {

// Also the accessible name of the dialog's one field, which takes it from the window title.
constexpr char kFolderNameTitle[] = "Имя папки с номером";
constexpr char kApplyEditsQuestion[] = "Поля журнала «%1» изменены. Применить изменения?";

// The popup help of dialog 142, by control id.
enum ControlId {
  // These numbers only tie a control to its entry in s_helpTexts, through the pairs listed in the
  // constructor; the widgets themselves are not given them.
  kIdOK = 1,
  kIdCancel = 2,
  kIdAdd = 1003,
  kIdDisplayName = 1023,
  kIdContentsPath = 1025,
  kIdList = 1026,
  kIdDelete = 1027,
  kIdApply = 1029
};

struct HelpText {
  int id;
  const char* text;
};

const HelpText s_helpTexts[] = {
    {kIdContentsPath,
     "В этой строке необходимо ввести путь к файлу оглавления внутри папки с номером. Путь должен начинаться "
     "с "
     "символа \\."},
    {kIdDisplayName,
     "В этой строке введите любое понравившееся Вам имя, под которым журнал будет показан в левом окне "
     "программы."},
    {kIdAdd, "В окне, выпадающем после нажатия этой кнопки, введите  имя папки с новым журналом"},
    {kIdDelete, "При нажатии кнопки из списка обрабатываемых журналов удаляется выделенное имя"},
    {kIdOK, "После нажатия кнопки \"ОК\" его отредактированное содержимое запоминается."},
    {kIdCancel, "После нажатия этой кнопки сохраняется прежнее состояние."},
    {kIdApply, "При нажатии этой кнопки результаты редактирования сохраняются без выхода из диалога."},
    {kIdList,
     "В этом окне представлен список всех журналов, с которыми работает программа.\n"
     "При выборе строки из списка, в нижнем окне показывается путь к файлу оглавления,\n"
     "а в самом нижнем - название журнала в левом окне программы.\n"
     "\tДля добавления нового журнала воспользуйтесь кнопкой <Добавить>,\n"
     "а для удаления - <Удалить>.\n"
     "\tПримечание: наличие двух строк с одинаковыми именами папок \"release\"\n"
     "объясняется тем, что файлы с оглавлением в журналах до №24 и далее\n"
     "расположены в разных папках. Это исключение возможно только для этого журнала. \n"
     "В общем случае в одноименных папках должен быть одно и то же расположение\n"
     "файла оглавления. Папки с журналами, в именах которых только цифры,\n"
     "недопустимы и должны быть предварительно переименованы"},
};

// A linear search over the help table; an id without an entry gives a null string.
QString HelpTextOf(int id) {
  for (const HelpText& help : s_helpTexts) {
    if (help.id == id) {
      return QString::fromUtf8(help.text);
    }
  }
  return {};
}

QString FromCp1251(const std::string& text) {
  return QString::fromStdString(Cp1251ToUtf8(text));
}

// The first character of `text` that Windows-1251 does not have; nullopt when it has them all.
std::optional<std::string> CharacterNotInCp1251(const QString& text) {
  // Goes by whole code points: a character beyond U+FFFF takes two QChar units, and testing these
  // one by one would put half a character into the refusal.
  for (const char32_t c : text.toUcs4()) {
    const std::string one = QString::fromUcs4(&c, 1).toStdString();
    if (!FitsCp1251(one)) {
      return one;
    }
  }
  return std::nullopt;
}

// A field's text in Windows-1251, or the refusal when the code page cannot hold it.
std::optional<JournalEditRefusal> TakeText(const QLineEdit* edit, JournalField field, std::string* out) {
  // Tested before the conversion, so that a refusal can name the character. `*out` is left
  // untouched then.
  if (auto character = CharacterNotInCp1251(edit->text())) {
    JournalEditRefusal refusal;
    refusal.kind = JournalEditRefusal::kNotInCodePage;
    refusal.field = field;
    refusal.character = *character;
    return refusal;
  }
  *out = Utf8ToCp1251(edit->text().toStdString());
  return std::nullopt;
}

void Warn(MessageReporter& reporter, const std::string& message) {
  reporter.Report(message, kProgramTitle, ReportIcon::kWarning);
}

// Controls are named for what they are; the control ids stay in the comments where they are made.
QPushButton* NewButton(const QString& text, const char* objectName, const QRect& rect, QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(QLatin1String(objectName));
  button->setGeometry(rect);
  return button;
}

QLineEdit* NewEdit(const char* objectName, const QString& name, const QRect& rect, QWidget* parent) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(QLatin1String(objectName));
  edit->setAccessibleName(name);
  edit->setGeometry(rect);
  return edit;
}

QLabel* NewLabel(const QString& text, const QRect& rect, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setGeometry(rect);
  return label;
}

}  // namespace

CFolderNameDlg::CFolderNameDlg(MessageReporter& reporter, QWidget* parent)
    : QDialog(parent), m_reporter(reporter) {
  setObjectName(QStringLiteral("folderNameDialog"));  // dialog 143
  setWindowTitle(QString::fromUtf8(kFolderNameTitle));
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  // The font has to be set before DialogUnits is made, since the units are taken from font() and
  // every size below is computed from them.
  setFont(DialogFont());
  const DialogUnits du(font());
  setFixedSize(du.X(187), du.Y(49));

  m_edit = NewEdit("folderNameField", windowTitle(),  // 1023
                   du.Rect(7, 7, 173, 14), this);
  QPushButton* ok = NewButton(QStringLiteral("OK"), "okButton", du.Rect(37, 29, 47, 13), this);  // 1
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &CFolderNameDlg::accept);
  QPushButton* cancel =
      NewButton(QStringLiteral("Отмена"), "cancelButton", du.Rect(103, 29, 47, 13), this);  // 2
  connect(cancel, &QPushButton::clicked, this, &CFolderNameDlg::reject);
}

// The field is filled from m_strFolderName on each opening. As only accept() here writes that
// member, text typed and then cancelled is gone the next time, while a name confirmed with OK
// comes back, selected, so that typing replaces it.
int CFolderNameDlg::DoModal() {
  m_edit->setText(FromCp1251(m_strFolderName));
  m_edit->selectAll();
  m_edit->setFocus(Qt::OtherFocusReason);
  return exec();
}

// Checks no more than that Windows-1251 can hold the name. Whether the table takes it is decided
// in CJournalTypesDlg::OnAdd, after this dialog has closed.
void CFolderNameDlg::accept() {
  std::string name;
  if (auto refusal = TakeText(m_edit, JournalField::kFolderName, &name)) {
    Warn(m_reporter, RefusalMessage(*refusal));
    m_edit->setFocus(Qt::OtherFocusReason);
    return;
  }
  m_strFolderName = name;
  QDialog::accept();
}

CJournalTypesDlg::CJournalTypesDlg(std::vector<JournalType>& table, MessageReporter& reporter,
                                   QWidget* parent)
    : QDialog(parent), m_table(table), m_reporter(reporter) {
  setObjectName(QStringLiteral("journalTypesDialog"));  // dialog 142
  setWindowTitle(QStringLiteral("Подключение журналов"));
  // The caption's "?" button enters What's This mode; a click on a control then shows its help.
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                 Qt::WindowContextHelpButtonHint);
  setFont(DialogFont());
  const QString listCaption = QStringLiteral("Имя папки с номером журнала (без порядкового номера):");
  const QString pathCaption = QStringLiteral("Путь к файлу с оглавлением журнала:");
  const QString nameCaption = QStringLiteral("Название журнала в оглавлении:");
  DialogUnits du(font());
  const QFontMetrics fm(font());
  // Has to come before the first du.X or du.Rect, whose results are plain numbers that a later
  // change of the units would not reach. The widths 191 and 155 are those of the three caption
  // labels below, so a label's width is to be changed in both places; the 2 is spare pixels beside
  // the text.
  for (const auto& [caption, dlu] : {std::pair{listCaption, 191}, {pathCaption, 155}, {nameCaption, 155}}) {
    du.FitWidth(fm.horizontalAdvance(caption) + 2, dlu);
  }
  setFixedSize(du.X(205), du.Y(145));
  // Made once and kept as a child, not made anew for each Add, so the name confirmed last is still
  // there when the dialog opens again.
  m_dlgFolderName = new CFolderNameDlg(reporter, this);

  // Created in the template's order, which is also the order of the Tab key.
  QLabel* listLabel = NewLabel(listCaption, du.Rect(7, 7, 191, 12), this);
  m_list = new CChoiceList(this);
  m_list->setObjectName(QStringLiteral("journalList"));  // 1026
  m_list->setAccessibleName(listCaption);
  m_list->setSelectionMode(QAbstractItemView::SingleSelection);
  m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  m_list->setGeometry(du.Rect(7, 19, 150, 50));
  listLabel->setBuddy(m_list);
  m_btnAdd = NewButton(QStringLiteral("Добавить"), "addButton", du.Rect(161, 22, 37, 11), this);
  m_btnDelete = NewButton(QStringLiteral("Удалить"), "deleteButton", du.Rect(161, 53, 37, 11), this);

  QLabel* pathLabel = NewLabel(pathCaption, du.Rect(7, 69, 155, 12), this);
  m_editContentsPath = NewEdit("contentsPathField", pathCaption, du.Rect(7, 81, 191, 12), this);
  pathLabel->setBuddy(m_editContentsPath);
  QLabel* nameLabel = NewLabel(nameCaption, du.Rect(7, 93, 155, 12), this);
  m_editDisplayName = NewEdit("displayNameField", nameCaption, du.Rect(7, 105, 191, 12), this);
  nameLabel->setBuddy(m_editDisplayName);

  m_btnOK = NewButton(QStringLiteral("OK"), "okButton", du.Rect(34, 127, 41, 11), this);
  m_btnOK->setDefault(true);
  m_btnCancel = NewButton(QStringLiteral("Отмена"), "cancelButton", du.Rect(82, 127, 41, 11), this);
  m_btnApply = NewButton(QStringLiteral("Применить"), "applyButton", du.Rect(130, 127, 41, 11), this);

  m_help = new ContextHelp(this);
  for (QLabel* label : {listLabel, pathLabel, nameLabel}) {
    m_help->Add(label, QString());
  }
  const std::pair<QWidget*, int> controls[] = {
      {m_editContentsPath, kIdContentsPath},
      {m_editDisplayName, kIdDisplayName},
      {m_btnAdd, kIdAdd},
      {m_btnDelete, kIdDelete},
      {m_btnOK, kIdOK},
      {m_btnCancel, kIdCancel},
      {m_btnApply, kIdApply},
      {m_list, kIdList},
  };
  for (const auto& [control, id] : controls) {
    m_help->Add(control, HelpTextOf(id));
  }

  // Kept as a callable member that AskToApplyEdits goes through. Any end other than the "Да"
  // button counts as no, closing the box with Esc included, and no means that the edits are
  // dropped.
  m_askYesNo = [this](const QString& text) {
    QMessageBox box(QMessageBox::Question, windowTitle(), text, QMessageBox::NoButton, this);
    QPushButton* yes = box.addButton(QStringLiteral("Да"), QMessageBox::YesRole);
    box.addButton(QStringLiteral("Нет"), QMessageBox::NoRole);
    box.setDefaultButton(yes);
    box.exec();
    return box.clickedButton() == yes;
  };

  connect(m_btnAdd, &QPushButton::clicked, this, &CJournalTypesDlg::OnAdd);
  connect(m_btnDelete, &QPushButton::clicked, this, &CJournalTypesDlg::OnDelete);
  connect(m_btnApply, &QPushButton::clicked, this, &CJournalTypesDlg::OnApply);
  connect(m_btnOK, &QPushButton::clicked, this, &CJournalTypesDlg::accept);
  connect(m_btnCancel, &QPushButton::clicked, this, &CJournalTypesDlg::reject);
  // A change of selection chooses the row; the current row alone is not enough, since the list
  // moves it to the first row, unselected, when it gains the focus with nothing chosen.
  connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          [this](const QItemSelection& selected) {
            // The signal also comes when a row is merely deselected; nothing is selected then, and
            // the row being edited stays as it is.
            if (!selected.indexes().isEmpty()) {
              OnRowChosen(selected.indexes().first().row());
            }
          });
}

// The list is refilled from the table before each showing, so it matches the table as it stands at
// that moment.
int CJournalTypesDlg::DoModal() {
  OnInitDialog();
  return exec();
}

void CJournalTypesDlg::OnInitDialog() {
  ShowFields();
  {
    // Both objects are silenced because OnRowChosen hangs on the selection model, not on the list;
    // blocking the list alone would let the selection changes made here through.
    const QSignalBlocker blockList(m_list);
    const QSignalBlocker blockSelection(m_list->selectionModel());
    m_list->clear();
    for (const JournalType& row : m_table) {
      m_list->addItem(FromCp1251(row.folderName));
    }
    m_list->clearSelection();
    m_list->setCurrentRow(-1);
  }
  UpdateButtons();
  m_list->setFocus(Qt::OtherFocusReason);
}

// Says whether m_sel names a row of the table. With 3 rows, 0 to 2 do; -1 and 3 do not. Code that
// indexes m_table with m_sel checks this first.
bool CJournalTypesDlg::Editing() const {
  return m_sel >= 0 && static_cast<size_t>(m_sel) < m_table.size();
}

void CJournalTypesDlg::UpdateButtons() {
  // With no row being edited Apply and Delete would have nothing to act on.
  m_btnApply->setEnabled(Editing());
  m_btnDelete->setEnabled(Editing());
}

// Shows the two member strings, not the table's row, and overwrites whatever has been typed.
// Callers set the members before calling it.
void CJournalTypesDlg::ShowFields() {
  m_editContentsPath->setText(FromCp1251(m_strContentsPath));
  m_editDisplayName->setText(FromCp1251(m_strDisplayName));
}

// With a null `field` the focus stays where it is, for refusals that belong to neither edit field.
// Otherwise the text is selected, so that typing replaces it.
void CJournalTypesDlg::Refuse(const std::string& message, QLineEdit* field) {
  Warn(m_reporter, message);
  if (field) {
    field->setFocus(Qt::OtherFocusReason);
    field->selectAll();
  }
}

// Moves the highlight without OnRowChosen being called: the caller has already settled m_sel and
// the fields, and a signal from here would ask about edits again or reload the fields.
void CJournalTypesDlg::SelectRow(int row) {
  const QSignalBlocker blockList(m_list);
  const QSignalBlocker blockSelection(m_list->selectionModel());
  m_list->clearSelection();
  m_list->setCurrentRow(row);
  // item() gives null for a row out of range, such as -1; the list is then left with nothing
  // selected.
  if (QListWidgetItem* item = m_list->item(row)) {
    item->setSelected(true);
    m_list->scrollToItem(item);
  }
}

// Compares what is typed with the row as it would be shown, without normalizing the path. So
// "index.html" typed over a stored ".\index.html" counts as an edit, although Apply would write
// the path in that same form.
bool CJournalTypesDlg::FieldsEdited() const {
  if (!Editing()) {
    return false;
  }
  const JournalType& row = m_table[static_cast<size_t>(m_sel)];
  return m_editContentsPath->text() != FromCp1251(row.contentsPath) ||
         m_editDisplayName->text() != FromCp1251(row.displayName);
}

// True means that the caller may go on and replace the fields: nothing was edited, the edits were
// dropped, or they were applied. False comes only from an Apply that was refused; the warning has
// been shown by then and the focus is in the refused field.
bool CJournalTypesDlg::AskToApplyEdits() {
  if (!FieldsEdited()) {
    return true;
  }
  const QString name = FromCp1251(m_table[static_cast<size_t>(m_sel)].folderName);
  if (!m_askYesNo(QString::fromUtf8(kApplyEditsQuestion).arg(name))) {
    return true;  // the edits are dropped
  }
  return OnApply();
}

void CJournalTypesDlg::OnRowChosen(int row) {
  if (row < 0 || static_cast<size_t>(row) >= m_table.size()) {
    return;
  }
  // Edits of the row left are not thrown away without a word.
  if (row != m_sel && !AskToApplyEdits()) {
    // The list has already moved its highlight when this runs, so it is put back. With row 2 being
    // edited and row 0 clicked, a refused Apply leaves m_sel at 2 and the highlight returns there.
    // m_sel is a valid row here, since without one AskToApplyEdits returns true.
    SelectRow(m_sel);
    return;
  }
  m_sel = row;
  m_strContentsPath = m_table[static_cast<size_t>(row)].contentsPath;
  m_strDisplayName = m_table[static_cast<size_t>(row)].displayName;
  ShowFields();
  UpdateButtons();
}

// Adds in two passes: a trial on a copy, then, once the edits of the current row are settled, the
// real addition to m_table. The outcome is judged by the table's size, because AddJournalType can
// return no refusal and still add nothing.
void CJournalTypesDlg::OnAdd() {
  if (m_dlgFolderName->DoModal() != QDialog::Accepted) {
    return;
  }
  const std::string& name = m_dlgFolderName->folderName();
  const size_t before = m_table.size();
  // Tried on a copy first: a name that is refused asks nothing about the edits.
  std::vector<JournalType> grown = m_table;
  if (auto refusal = AddJournalType(grown, name, m_reporter)) {
    // The name stays in dialog 143 for the next Add.
    Refuse(RefusalMessage(*refusal), nullptr);
    m_btnAdd->setFocus(Qt::OtherFocusReason);
    return;
  }
  if (grown.size() > before) {
    // The new row takes the fields: edits of the row edited so far are offered first.
    if (!AskToApplyEdits()) {
      // The edits could not be applied, so nothing is added: m_table, the list and m_sel are as
      // before, and the field at fault has the focus.
      return;
    }
    // Added again to m_table instead of moving `grown` into it: the question above may have
    // applied edits to m_table after the copy was made, and `grown` does not have them.
    if (auto refusal = AddJournalType(m_table, name, m_reporter)) {
      Refuse(RefusalMessage(*refusal), nullptr);
      return;
    }
  }
  if (m_table.size() > before) {
    {
      // Appended at the end, as the row is in the table; this keeps list and table indexes equal.
      const QSignalBlocker blockList(m_list);
      m_list->addItem(FromCp1251(m_table.back().folderName));
    }
    // The new row is the last one: when 5 rows become 6, m_sel is 5. It is set before
    // UpdateButtons, which reads it to enable Apply and Delete.
    m_sel = static_cast<int>(m_table.size()) - 1;
    // The new row is the one chosen and shown, and the fields are its own.
    SelectRow(m_sel);
    m_strContentsPath.clear();
    m_strDisplayName.clear();
    ShowFields();
    UpdateButtons();
  }
  // Reached also when nothing was added without a refusal; the row chosen before then keeps its
  // fields.
  m_editContentsPath->setFocus(Qt::OtherFocusReason);
}

void CJournalTypesDlg::OnDelete() {
  if (!Editing()) {
    return;
  }
  // The table goes first, as it may refuse; list, fields and m_sel change only after it has let
  // the row go. Edits typed for the deleted row go with it, without a question.
  if (auto refusal = DeleteJournalType(m_table, m_sel)) {
    Refuse(RefusalMessage(*refusal), nullptr);
    return;
  }
  m_strContentsPath.clear();
  m_strDisplayName.clear();
  {
    // Taking out the current item makes the list move on to a neighbour. Unblocked, that would
    // reach OnRowChosen while m_sel still holds the index of the deleted row.
    const QSignalBlocker blockList(m_list);
    const QSignalBlocker blockSelection(m_list->selectionModel());
    // takeItem only detaches the item; from then on it belongs to the caller, hence the delete.
    delete m_list->takeItem(m_sel);
    m_list->clearSelection();
    m_list->setCurrentRow(-1);
  }
  // Set before UpdateButtons, which disables Apply and Delete on finding no row.
  m_sel = -1;
  ShowFields();
  UpdateButtons();
  // The button just pressed is disabled now; the list is where the next row is chosen.
  m_list->setFocus(Qt::OtherFocusReason);
}

// Returns false only for a refusal, already reported. Without a row there is nothing to apply and
// the answer is true, so that OK can close the dialog.
bool CJournalTypesDlg::OnApply() {
  if (!Editing()) {
    return true;
  }
  // Both texts are converted into locals before the table is touched, so a display name that does
  // not fit the code page does not leave a new path behind in the row.
  std::string contentsPath;
  std::string displayName;
  if (auto refusal = TakeText(m_editContentsPath, JournalField::kContentsPath, &contentsPath)) {
    Refuse(RefusalMessage(*refusal), m_editContentsPath);
    return false;
  }
  if (auto refusal = TakeText(m_editDisplayName, JournalField::kDisplayName, &displayName)) {
    Refuse(RefusalMessage(*refusal), m_editDisplayName);
    return false;
  }
  // Typed the Linux way ("index.html", "html/index.html"), the path would be glued onto the
  // folder's name; it is stored as the table writes it (".\index.html").
  contentsPath = NormalizeContentsPath(contentsPath);
  if (auto refusal = ApplyJournalType(m_table, m_sel, contentsPath, displayName)) {
    Refuse(RefusalMessage(*refusal),
           refusal->field == JournalField::kDisplayName ? m_editDisplayName : m_editContentsPath);
    return false;
  }
  // The fields are rewritten from the values applied, so a path typed as "index.html" now reads
  // ".\index.html".
  m_strContentsPath = contentsPath;
  m_strDisplayName = displayName;
  ShowFields();
  return true;
}

// OK is Apply followed by closing. A refusal keeps the dialog open, with the focus in the field to
// correct.
void CJournalTypesDlg::accept() {
  if (!OnApply()) {
    return;
  }
  QDialog::accept();
}

}  // namespace periscans
