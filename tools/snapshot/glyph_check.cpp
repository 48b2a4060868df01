#include "tools/snapshot/glyph_check.h"

#include <QAbstractButton>
#include <QAction>
#include <QGlyphRun>
#include <QLabel>
#include <QMenu>
#include <QTextDocument>
#include <QTextLayout>
#include <QWidget>

#include <set>

namespace motors::snapshot {

namespace {

// Characters that are never drawn themselves: spaces, controls, joiners and
// the variation selectors that pick an emoji's look.
bool drawsNothing(char32_t c) {
  if (c >= 0xFE00 && c <= 0xFE0F) return true;
  if (c >= 0xE0100 && c <= 0xE01EF) return true;
  if (QChar::isSpace(c)) return true;
  const QChar::Category cat = QChar::category(c);
  return cat == QChar::Other_Control || cat == QChar::Other_Format || cat == QChar::Separator_Line ||
         cat == QChar::Separator_Paragraph;
}

// What a label shows of its text: rich text reduced to its words.
QString shownText(const QLabel& label) {
  const QString text = label.text();
  const bool rich = label.textFormat() == Qt::RichText ||
                    (label.textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
  if (!rich) return text;
  QTextDocument doc;
  doc.setHtml(text);
  return doc.toPlainText();
}

QString describeWidget(const QWidget* w) {
  QStringList names;
  for (const QWidget* p = w; p; p = p->parentWidget()) {
    if (!p->objectName().isEmpty()) {
      names.prepend(p->objectName());
      break;  // the nearest named one is enough to find it
    }
    if (p == w) names.prepend(QString::fromLatin1(p->metaObject()->className()));
  }
  return names.join(QStringLiteral(" > "));
}

class Collector {
 public:
  void check(const QString& where, const QString& text, const QFont& font) {
    if (text.trimmed().isEmpty()) return;
    // One report per text and font family, however many widgets show it.
    const auto key = std::make_pair(text, font.family());
    if (!seen_.insert(key).second) return;
    if (rendersFully(text, font)) return;
    found_.append({where, text, missingChars(text, font)});
  }

  void walkMenu(const QMenu& menu, const QString& where) {
    check(where, menu.title(), menu.font());
    for (const QAction* a : menu.actions()) {
      if (a->isSeparator()) continue;
      const QFont font = a->font().resolve(menu.font());
      const QString at = a->objectName().isEmpty() ? where : where + QStringLiteral(" > ") + a->objectName();
      check(at, a->text(), font);
      check(at, a->toolTip(), font);
      if (a->menu() && a->menu() != &menu) walkMenu(*a->menu(), at);
    }
  }

  void walk(const QWidget& w) {
    const QString where = describeWidget(&w);
    if (auto* label = qobject_cast<const QLabel*>(&w)) check(where, shownText(*label), w.font());
    if (auto* button = qobject_cast<const QAbstractButton*>(&w)) check(where, button->text(), w.font());
    if (auto* menu = qobject_cast<const QMenu*>(&w)) walkMenu(*menu, where);
    check(where, w.toolTip(), w.font());
    if (w.isWindow()) check(where, w.windowTitle(), w.font());
  }

  QList<MissingGlyphs> found_;

 private:
  std::set<std::pair<QString, QString>> seen_;
};

}  // namespace

bool rendersFully(const QString& text, const QFont& font) {
  QString oneLine = text;
  // Line breaks are not glyphs; the widgets break lines there.
  oneLine.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
  QTextLayout layout(oneLine, font);
  QTextOption option;
  option.setWrapMode(QTextOption::NoWrap);
  layout.setTextOption(option);
  layout.beginLayout();
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) line.setLineWidth(1e6);
  layout.endLayout();
  for (const QGlyphRun& run : layout.glyphRuns()) {
    // When no font at all has a character Qt draws boxes from a stand-in that
    // is no real font: it has no character map.
    if (run.rawFont().fontTable("cmap").isEmpty()) return false;
    // Glyph 0 is a real font's own missing-glyph box.
    for (quint32 glyph : run.glyphIndexes())
      if (glyph == 0) return false;
  }
  return true;
}

QList<char32_t> missingChars(const QString& text, const QFont& font) {
  QList<char32_t> missing;
  for (char32_t c : text.toUcs4()) {
    if (drawsNothing(c) || missing.contains(c)) continue;
    if (!rendersFully(QString::fromUcs4(&c, 1), font)) missing.append(c);
  }
  return missing;
}

QList<MissingGlyphs> findMissingGlyphs(const QList<QWidget*>& windows) {
  Collector collector;
  for (const QWidget* window : windows) {
    if (!window) continue;
    collector.walk(*window);
    for (const QWidget* w : window->findChildren<QWidget*>()) collector.walk(*w);
  }
  return collector.found_;
}

QString describeChar(char32_t c) {
  const QString code = QStringLiteral("%1").arg(static_cast<uint>(c), 4, 16, QLatin1Char('0')).toUpper();
  return QStringLiteral("U+%1 '%2'").arg(code, QString::fromUcs4(&c, 1));
}

}  // namespace motors::snapshot
