#pragma once

// What every form's inputs share, whoever builds them: numbers read strictly
// (a sign or a letter is named at the field, never dropped), text kept within
// a length, and drop-downs and spin boxes that leave the mouse wheel to the
// page until they are focused.

#include <QString>

#include "app/app_export.h"

class QLineEdit;
class QPlainTextEdit;
class QWidget;

namespace motors {

// Characters a one-line name may hold, and a note or a text box.
inline constexpr int kNameChars = 80;
inline constexpr int kNoteChars = 2000;
// One-line fields that set no length of their own (addresses, references).
inline constexpr int kLineChars = 200;
// Past this no amount or count typed at the counter is meant.
inline constexpr double kLargestNumber = 1e12;

// A number as typed: digits with grouping commas and, with decimals, one
// decimal point; blank reads 0. problem says what is wrong, empty when fine.
struct NumberReading {
  double value = 0;
  QString problem;
  bool ok() const { return problem.isEmpty(); }
};
APP_EXPORT NumberReading readNumber(const QString& text, bool decimals);

// Makes edit a number input: any text may be typed, and what is wrong with it
// is what numberProblem() says. The form sheet refuses to save while one has a problem.
APP_EXPORT void markNumberInput(QLineEdit* edit, bool decimals);
APP_EXPORT bool isNumberInput(const QLineEdit* edit);
// Empty when the input reads as a number (or is no number input).
APP_EXPORT QString numberProblem(const QLineEdit* edit);

// Keeps what is typed or pasted within max characters (a character outside
// the basic plane counts once). Text the field already holds is never cut: a
// record stored longer stays as it was. When input stops at the limit, the
// field says so in its window's message bar.
APP_EXPORT void capText(QLineEdit* edit, int max);
APP_EXPORT void capText(QPlainTextEdit* box, int max);
// The limit set on a field; 0 when none.
APP_EXPORT int textCap(const QWidget* input);
APP_EXPORT int characterCount(const QString& text);

// Every input under root: one-line fields without a limit get kLineChars,
// text boxes kNoteChars; drop-downs and spin boxes take the wheel only once
// focused (the page scrolls instead).
APP_EXPORT void guardFormInputs(QWidget* root);
// From the first call on, for the whole application: a wheel turned over a
// drop-down or spin box without the focus scrolls what is around it instead.
APP_EXPORT void guardTheWheel();

}  // namespace motors
