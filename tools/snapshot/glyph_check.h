#pragma once

#include <QFont>
#include <QList>
#include <QString>

class QWidget;

namespace motors::snapshot {

// A text that would show a missing-glyph box.
struct MissingGlyphs {
  QString where;          // the widget, by its object names
  QString text;
  QList<char32_t> chars;  // the characters no font draws; empty when only the whole text fails
};

// True when every character of text gets a real glyph from the font or one of
// the fallbacks Qt picks for it, the same way the text is drawn.
bool rendersFully(const QString& text, const QFont& font);

// The characters of text that no font draws on their own.
QList<char32_t> missingChars(const QString& text, const QFont& font);

// Every label, button, menu entry and tool tip under the given windows (hidden
// ones too: other tabs and closed menus show their texts later).
QList<MissingGlyphs> findMissingGlyphs(const QList<QWidget*>& windows);

// "U+0B95 'க'"
QString describeChar(char32_t c);

}  // namespace motors::snapshot
