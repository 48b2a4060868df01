#pragma once

// Small text pieces of the list tabs: plain-text labels, labelled figures,
// amount rows and dividers, and the conversions they use.

#include <QColor>
#include <QString>
#include <optional>
#include <string>

#include "app/app_export.h"

class QGridLayout;
class QLabel;
class QWidget;

namespace motors {

// A small grey label above a bold value. The value label is named "value".
APP_EXPORT QWidget* figureCell(const QString& label, const QString& value,
                               std::optional<QColor> valueColour = std::nullopt, QWidget* parent = nullptr);

// A label on the left and an amount on the right, added as one row of the
// grid. Returns the amount label.
APP_EXPORT QLabel* addAmountRow(QGridLayout* grid, const QString& label, const QString& amount, bool boldLabel,
                                std::optional<QColor> amountColour = std::nullopt, const QString& name = {});

// A label of plain text (never markup) in the given font size and weight;
// muted when asked.
APP_EXPORT QLabel* textLabel(const QString& text, qreal size, int weight = 400, bool muted = false,
                             QWidget* parent = nullptr);
// Gives a label a colour of its own.
APP_EXPORT void setTextColour(QLabel* label, const QColor& colour);
// A thin horizontal line in the outline colour.
APP_EXPORT QWidget* divider(QWidget* parent = nullptr);

// A UTF-8 text of the core as Qt text.
inline QString qs(const std::string& utf8) { return QString::fromStdString(utf8); }

// A quantity as a line shows it: no decimals when whole, else one.
APP_EXPORT QString qtyText(double qty);

}  // namespace motors
