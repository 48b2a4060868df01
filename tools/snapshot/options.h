#pragma once

#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>

#include "app/theme/hud_palette.h"

namespace motors::snapshot {

struct Options {
  QString out;                 // the PNG to write; empty only with checkGlyphs
  QSize size{1280, 720};       // the window's logical size
  Brightness theme = Brightness::Dark;
  QString lang;                // empty: the language saved in the preferences
  std::optional<int> tab;      // checked against the tabs once the shell is up
  QString dialog;              // a name from screenOpeners()
  QString prefsDir;            // empty: a fresh temporary folder
  int waitMs = 0;              // extra time after the first paint, for animations
  bool checkGlyphs = false;
};

struct ParseResult {
  std::optional<Options> options;  // set when the arguments are usable
  bool help = false;
  QString error;                   // why they are not
};

// args without the program name.
ParseResult parseArgs(const QStringList& args);

QString usageText();

}  // namespace motors::snapshot
