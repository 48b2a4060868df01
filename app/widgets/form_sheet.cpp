#include "app/widgets/form_sheet.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

#include "app/i18n/i18n.h"
#include "app/theme/hud_metrics.h"
#include "app/theme/hud_theme.h"
#include "app/widgets/form_guards.h"
#include "app/widgets/host_window.h"
#include "app/widgets/message_bar.h"

namespace motors {

namespace {

// The sheet itself: surface colour, rounded top corners, a thin tinted border.
class SheetPanel : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    const HudPalette& pal = currentHudTheme().colors;
    const qreal r = hud::kSheetRadius;
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, r);  // bottom corners off-screen
    QPainterPath path;
    path.addRoundedRect(box, r, r);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(withOpacity(pal.primary, 0.35), 1));
    p.setBrush(pal.surface);
    p.drawPath(path);
  }
};

}  // namespace

FormSheet::FormSheet(QWidget* screen, const QString& title, FieldBuilder build, SaveAction save)
    // A child laid over the whole window, not a window of its own: a translucent
    // top-level window turns the desktop black where no compositor runs. As a sub
    // window it keeps Tab inside the sheet.
    : QDialog(screen ? hostWindow(screen) : nullptr,
              screen ? Qt::WindowFlags(Qt::SubWindow) : Qt::WindowFlags(Qt::Dialog)),
      host_(screen ? hostWindow(screen) : nullptr),
      build_(std::move(build)),
      saveAction_(std::move(save)) {
  setObjectName(QStringLiteral("form-sheet"));
  setAttribute(Qt::WA_DeleteOnClose);
  setProperty(MessageBar::kHostProperty, true);
  setAccessibleName(title);
  if (!host_) setWindowModality(Qt::WindowModal);

  panel_ = new SheetPanel(this);
  panel_->setObjectName(QStringLiteral("form-sheet-panel"));
  auto* panelLayout = new QVBoxLayout(panel_);
  panelLayout->setContentsMargins(0, 0, 0, 0);
  scroll_ = new QScrollArea(panel_);
  scroll_->setWidgetResizable(true);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Tab goes from the last field to Save, not to the scrolling frame around them.
  scroll_->setFocusPolicy(Qt::NoFocus);
  panelLayout->addWidget(scroll_);

  body_ = new QWidget;
  body_->setObjectName(QStringLiteral("form-sheet-body"));
  auto* column = new QVBoxLayout(body_);
  // The bottom space would also hold an on-screen keyboard's height; desktops have none.
  column->setContentsMargins(hud::kSheetSidePadding, hud::kSheetTopPadding, hud::kSheetSidePadding,
                             hud::kSheetBottomPadding);
  column->setSpacing(0);
  title_ = new QLabel(title, body_);
  title_->setObjectName(QStringLiteral("form-sheet-title"));
  title_->setWordWrap(true);
  applyTextRole(title_, TextRole::TitleLarge);
  column->addWidget(title_);
  column->addSpacing(hud::kSheetTitleGap);
  fields_ = new QVBoxLayout;
  fields_->setSpacing(0);
  column->addLayout(fields_);
  column->addSpacing(hud::kSheetButtonGap);
  save_ = new QPushButton(t("Save"), body_);
  save_->setObjectName(QStringLiteral("form-sheet-save"));
  save_->setDefault(true);
  save_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  column->addWidget(save_);
  scroll_->setWidget(body_);
  connect(save_, &QPushButton::clicked, this, &FormSheet::trySave);

  if (host_) host_->installEventFilter(this);
  // Rows added later (a payment recorded while the sheet is open) show only
  // once laid out: the sheet grows with them then.
  body_->installEventFilter(this);
  refresh();
  followHost();
}

void FormSheet::refresh() {
  while (QLayoutItem* item = fields_->takeAt(0)) delete item;  // widgets stay, only the slots go
  QList<QWidget*> next = build_ ? build_(*this) : QList<QWidget*>{};
  for (const QPointer<QWidget>& old : std::as_const(shown_))
    if (old && !next.contains(old.data())) old->hide();
  shown_.clear();
  for (QWidget* field : next) {
    if (!field) continue;
    if (field->parentWidget() != body_) field->setParent(body_);
    fields_->addWidget(field);
    fields_->addSpacing(hud::kSheetFieldGap);
    field->show();
    shown_.append(field);
  }
  // Every form's inputs: lengths kept, the wheel left to the page.
  guardFormInputs(body_);
  relayout();
}

void FormSheet::showMessage(const QString& text) { MessageBar::show(this, text); }

bool FormSheet::trySave() {
  // A number with a sign or a letter in it is never read as some other number.
  for (QLineEdit* edit : body_->findChildren<QLineEdit*>()) {
    if (!edit->isVisibleTo(body_)) continue;
    const QString problem = numberProblem(edit);
    if (problem.isEmpty()) continue;
    edit->setFocus(Qt::OtherFocusReason);
    showMessage(edit->accessibleName().isEmpty() ? problem : edit->accessibleName() + QStringLiteral(": ") + problem);
    return false;
  }
  if (saveAction_ && !saveAction_(*this)) return false;
  emit saved();
  accept();
  return true;
}

void FormSheet::followHost() {
  if (host_) {
    setGeometry(host_->rect());
  } else {
    resize(hud::kSheetMaxWidth, 600);
  }
  relayout();
}

void FormSheet::relayout() {
  if (!panel_) return;
  body_->adjustSize();
  const int width = std::min(this->width(), hud::kSheetMaxWidth);
  const int wanted = body_->layout()->hasHeightForWidth() ? body_->layout()->totalHeightForWidth(width)
                                                          : body_->sizeHint().height();
  const int height = std::min(this->height(), wanted);
  panel_->setGeometry((this->width() - width) / 2, this->height() - height, width, height);
  // Messages float just above the sheet instead of covering its Save button.
  setProperty(MessageBar::kInsetProperty, height);
  if (MessageBar* bar = MessageBar::current(this)) bar->place();
  update();
}

bool FormSheet::eventFilter(QObject* watched, QEvent* event) {
  if (watched == host_ && (event->type() == QEvent::Resize || event->type() == QEvent::Move)) followHost();
  if (watched == body_ && event->type() == QEvent::LayoutRequest) relayout();
  return QDialog::eventFilter(watched, event);
}

void FormSheet::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), withOpacity(QColor::fromRgb(hud::prim::kBlack), hud::kScrimOpacity));
}

void FormSheet::mousePressEvent(QMouseEvent* event) {
  // A tap on the dimmed window around the sheet dismisses it, like Escape.
  if (!panel_->geometry().contains(event->position().toPoint())) reject();
}

void FormSheet::keyPressEvent(QKeyEvent* event) {
  // Enter saves from any one-line field; a button takes Enter for itself.
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
    QWidget* focus = QApplication::focusWidget();
    if (!qobject_cast<QAbstractButton*>(focus) && !qobject_cast<QPlainTextEdit*>(focus) &&
        !qobject_cast<QTextEdit*>(focus)) {
      if (save_->isEnabled()) trySave();
      return;
    }
  }
  QDialog::keyPressEvent(event);
}

void FormSheet::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  followHost();
  raise();
  // The window below keeps its focus widget otherwise; typing belongs to the sheet.
  if (!isAncestorOf(QApplication::focusWidget())) {
    QWidget* first = nullptr;
    for (const QPointer<QWidget>& field : std::as_const(shown_)) {
      if (!field) continue;
      QWidget* w = field->focusProxy() ? field->focusProxy() : field.data();
      if (w->focusPolicy() & Qt::TabFocus) {
        first = w;
        break;
      }
      for (QWidget* child : field->findChildren<QWidget*>())
        if (child->isVisibleTo(field) && (child->focusPolicy() & Qt::TabFocus)) {
          first = child;
          break;
        }
      if (first) break;
    }
    (first ? first : save_)->setFocus(Qt::PopupFocusReason);
  }
}

void FormSheet::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  relayout();
}

FormSheet* showFormSheet(QWidget* screen, FormSheet::FieldBuilder build, FormSheet::SaveAction save,
                         const QString& title) {
  auto* sheet = new FormSheet(screen, title, std::move(build), std::move(save));
  sheet->open();
  return sheet;
}

}  // namespace motors
