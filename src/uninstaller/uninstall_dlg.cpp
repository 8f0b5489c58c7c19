/*
 * Asks whether to uninstall and, on OK, runs the removal before closing; Cancel closes without
 * deleting. The question is drawn once, as a picture fitted to the label that shows it. The label
 * also carries the question as plain text, since assistive tools cannot read a picture.
 */
#include "uninstaller/uninstall_dlg.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QStyle>
#include <algorithm>
#include <utility>
#include <vector>

#include "platform/qt/dialog_units.h"
#include "uninstaller/uninstall.h"

namespace periscans {
namespace {

const QColor kBackground(0, 255, 255);
const QColor kWords(0, 0, 255);
const QColor kName(255, 0, 0);

// A stretch of text in one colour; a line is a row of these drawn side by side.
struct Run {
  QString text;
  bool name;  // the program's name, in red
};

// The question as the picture shows it, line by line.
std::vector<std::vector<Run>> QuestionLines() {
  // The long word is hyphenated by hand to fit the picture, so UninstallQuestion holds the
  // sentence separately: a new wording must go into both.
  return {
      {{QStringLiteral("Вы действительно"), false}},
      {{QStringLiteral("хотите деинстал-"), false}},
      {{QStringLiteral("лировать программу"), false}},
      {{QStringLiteral("Periscans"), true}, {QStringLiteral(" ?"), false}},
  };
}

QString LineText(const std::vector<Run>& line) {
  QString text;
  for (const Run& run : line) {
    text += run.text;
  }
  return text;
}

}  // namespace

QString UninstallQuestion() {
  return QStringLiteral("Вы действительно хотите деинсталлировать программу Periscans ?");
}

// Takes `size` in logical pixels: 200 x 100 at ratio 2 makes an image of 400 x 200, while the
// painter still works in 200 x 100.
QImage DrawQuestionPicture(const QSize& size, qreal devicePixelRatio) {
  // An empty size would give a null image, which cannot be painted on.
  const QSize logical = size.expandedTo(QSize(1, 1));
  QImage image(logical * devicePixelRatio, QImage::Format_RGB32);
  image.setDevicePixelRatio(devicePixelRatio);
  image.fill(kBackground);

  const auto lines = QuestionLines();
  QFont font = QApplication::font();
  font.setBold(true);
  font.setItalic(true);
  // The largest font whose lines fill at most 90% of the width and the height.
  const qreal room = 0.9;
  font.setPixelSize(100);
  const QFontMetricsF probe(font);
  qreal widest = 1;
  for (const auto& line : lines) {
    widest = std::max(widest, probe.horizontalAdvance(LineText(line)));
  }
  // Text size grows roughly in step with the font, so one probe at 100 pixels is scaled. If the
  // widest line measures 500 and the picture is 300 wide, this gives 100 * 0.9 * 300 / 500 = 54.
  // The smaller of the two results fits both ways.
  const qreal byWidth = 100 * room * logical.width() / widest;
  const qreal byHeight =
      100 * room * logical.height() / (probe.lineSpacing() * static_cast<qreal>(lines.size()));
  // Rounded down so as not to outgrow the room, but at least 1, as Qt rejects a pixel size of 0.
  font.setPixelSize(std::max(1, static_cast<int>(std::min(byWidth, byHeight))));

  QPainter painter(&image);
  painter.setRenderHint(QPainter::TextAntialiasing);
  painter.setFont(font);
  const QFontMetricsF fm(font);
  const qreal step = fm.lineSpacing();
  // Centres the block of lines. drawText takes the baseline, hence the ascent: height 160, four
  // lines of 36 and ascent 28 give 8 + 28 = 36.
  qreal y = (logical.height() - step * static_cast<qreal>(lines.size())) / 2 + fm.ascent();
  for (const auto& line : lines) {
    qreal x = (logical.width() - fm.horizontalAdvance(LineText(line))) / 2;
    for (const Run& run : line) {
      painter.setPen(run.name ? kName : kWords);
      painter.drawText(QPointF(x, y), run.text);
      x += fm.horizontalAdvance(run.text);
    }
    y += step;
  }
  return image;
}

CUninstallDlg::CUninstallDlg(RegistryStore& registry, std::string dir, QWidget* parent)
    : QDialog(parent), m_registry(registry), m_dir(std::move(dir)) {
  setWindowTitle(QStringLiteral("Деинсталляция программы Periscans"));
  setWindowIcon(QApplication::style()->standardIcon(QStyle::SP_TrashIcon));
  setFont(DialogFont());
  const DialogUnits du(font());
  // The size is fixed because the picture is not redrawn for another one.
  setFixedSize(du.X(240), du.Y(79));

  m_picture = new QLabel(this);
  m_picture->setGeometry(du.Rect(7, 7, 170, 65));
  // The frame must be set before the picture is drawn, since contentsRect() below leaves out its
  // width.
  m_picture->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  m_picture->setLineWidth(2);
  m_picture->setAlignment(Qt::AlignCenter);
  m_picture->setPixmap(QPixmap::fromImage(
      DrawQuestionPicture(m_picture->contentsRect().size(), m_picture->devicePixelRatioF())));
  m_picture->setAccessibleName(QStringLiteral("Вопрос"));
  m_picture->setAccessibleDescription(UninstallQuestion());

  m_btnOk = new QPushButton(QStringLiteral("OK"), this);
  m_btnOk->setGeometry(du.Rect(183, 24, 50, 14));
  m_btnOk->setDefault(true);
  connect(m_btnOk, &QPushButton::clicked, this, &CUninstallDlg::OnOK);

  m_btnCancel = new QPushButton(QStringLiteral("Отмена"), this);
  m_btnCancel->setGeometry(du.Rect(183, 40, 50, 14));
  connect(m_btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  m_btnOk->setFocus();
}

void CUninstallDlg::OnOK() {
  // Nothing is reported: what could not be deleted simply stays.
  Uninstall(m_registry, m_dir);
  accept();
}

}  // namespace periscans
