/*
 * Turns the command-line words into Options or an error message. parseArgs walks the words once,
 * taking each option as --name VALUE or --name=VALUE through valueOf. It checks each value with
 * wholeNumber, sizeOf, isValidLang or findScreenOpener and stops at the first error. usageText and
 * dialogNames read the screen opener table, so the help text and the --dialog check always follow
 * that table.
 */
#include "tools/snapshot/options.h"

#include <QRegularExpression>

#include "app/i18n/i18n.h"
#include "tools/snapshot/screen_openers.h"

namespace motors::snapshot {

namespace {

constexpr int kMaxSide = 8192;          // keeps the image within a few hundred MB
constexpr int kMaxWaitMs = 10 * 60 * 1000;

// The value of --name VALUE or --name=VALUE at args[i]; advances i past it.
std::optional<QString> valueOf(const QStringList& args, qsizetype& i, const QString& name, QString* error) {
  const QString& a = args[i];
  // For "--out=a.png" the value starts after the name and its '=', giving "a.png"; "--out=" gives
  // an empty value, which parseArgs rejects for --out and --prefs.
  if (a.startsWith(name + QLatin1Char('='))) return a.mid(name.size() + 1);
  if (i + 1 >= args.size()) {
    *error = QStringLiteral("%1 needs a value").arg(name);
    return std::nullopt;
  }
  // The next word is taken as the value whatever it is, so "--out --size" writes to a file named
  // "--size".
  return args[++i];
}

std::optional<int> wholeNumber(const QString& text, int max) {
  // At most nine digits keeps toInt within int range; signs, spaces and empty text do not match.
  static const QRegularExpression digits(QStringLiteral("^[0-9]{1,9}$"));
  if (!digits.match(text).hasMatch()) return std::nullopt;
  const int n = text.toInt();
  if (n > max) return std::nullopt;
  return n;
}

std::optional<QSize> sizeOf(const QString& text) {
  // Five digits a side keep toInt in range before the bounds check: "1280x720" passes, while
  // "0x720" and "9000x100" fail.
  static const QRegularExpression form(QStringLiteral("^([0-9]{1,5})[xX]([0-9]{1,5})$"));
  const auto m = form.match(text);
  if (!m.hasMatch()) return std::nullopt;
  const int w = m.captured(1).toInt();
  const int h = m.captured(2).toInt();
  if (w < 1 || h < 1 || w > kMaxSide || h > kMaxSide) return std::nullopt;
  return QSize(w, h);
}

QString dialogNames() {
  QStringList names;
  for (const ScreenOpener& o : screenOpeners()) names << QString::fromLatin1(o.name);
  return names.join(QStringLiteral(", "));
}

}  // namespace

QString usageText() {
  QString text = QStringLiteral(
      "usage: snapshot --out FILE [options]\n"
      "Renders the app's main window offscreen to a PNG.\n"
      "  --out FILE       the PNG to write (may be left out with --check-glyphs)\n"
      "  --size WxH       window size in logical pixels (default 1280x720)\n"
      "  --theme T        dark (default) or light\n"
      "  --lang CODE      language code (en, hi, ta, ...); default: the saved one\n"
      "  --tab N          select tab N (0 = Dashboard)\n"
      "  --dialog NAME    open a dialog, menu or page first:\n");
  for (const ScreenOpener& o : screenOpeners())
    text += QStringLiteral("                     %1 - %2\n").arg(QString::fromLatin1(o.name), QString::fromLatin1(o.what));
  text += QStringLiteral(
      "  --prefs DIR      preference folder (default: a fresh temporary one, seeded\n"
      "                   with the demo shop, so the user's data is never touched)\n"
      "  --wait MS        wait MS more milliseconds after the window has painted\n"
      "  --check-glyphs   fail when a text of the window has a character no font draws\n");
  return text;
}

ParseResult parseArgs(const QStringList& args) {
  ParseResult result;
  Options o;
  QString error;
  auto is = [](const QString& a, const char* name) {
    const QLatin1String n(name);
    // Matches the bare name or the name followed by '=', so "--outfile" is not taken for "--out".
    return a == n || (a.startsWith(n) && a.size() > n.size() && a[n.size()] == QLatin1Char('='));
  };
  for (qsizetype i = 0; i < args.size(); ++i) {
    const QString a = args[i];
    // Calling value() moves i onto a separate value word, so the loop's ++i then steps past it.
    auto value = [&](const char* name) { return valueOf(args, i, QString::fromLatin1(name), &error); };
    // Help wins only when it comes before any bad word: the loop stops at the first error, so in
    // "--bogus --help" it is never reached.
    if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
      result.help = true;
      return result;
    } else if (a == QLatin1String("--check-glyphs")) {
      o.checkGlyphs = true;
    } else if (is(a, "--out")) {
      auto v = value("--out");
      // valueOf has already set the error when the value is missing.
      if (!v) break;
      if (v->isEmpty()) error = QStringLiteral("--out needs a file name");
      o.out = *v;
    } else if (is(a, "--size")) {
      auto v = value("--size");
      if (!v) break;
      auto size = sizeOf(*v);
      if (!size) error = QStringLiteral("--size takes WxH, each from 1 to %1: \"%2\"").arg(kMaxSide).arg(*v);
      else o.size = *size;
    } else if (is(a, "--theme")) {
      auto v = value("--theme");
      if (!v) break;
      if (*v == QLatin1String("dark")) o.theme = Brightness::Dark;
      else if (*v == QLatin1String("light")) o.theme = Brightness::Light;
      else error = QStringLiteral("--theme is dark or light: \"%1\"").arg(*v);
    } else if (is(a, "--lang")) {
      auto v = value("--lang");
      if (!v) break;
      if (!isValidLang(*v)) error = QStringLiteral("--lang: unknown language code \"%1\"").arg(*v);
      o.lang = *v;
    } else if (is(a, "--tab")) {
      auto v = value("--tab");
      if (!v) break;
      auto n = wholeNumber(*v, 1000);
      if (!n) error = QStringLiteral("--tab takes a tab number from 0: \"%1\"").arg(*v);
      // o.tab is left empty when the number is bad, but the error then ends the parse anyway.
      o.tab = n;
    } else if (is(a, "--dialog")) {
      auto v = value("--dialog");
      if (!v) break;
      if (!findScreenOpener(*v))
        error = QStringLiteral("--dialog: unknown name \"%1\" (one of %2)").arg(*v, dialogNames());
      o.dialog = *v;
    } else if (is(a, "--prefs")) {
      auto v = value("--prefs");
      if (!v) break;
      if (v->isEmpty()) error = QStringLiteral("--prefs needs a folder");
      o.prefsDir = *v;
    } else if (is(a, "--wait")) {
      auto v = value("--wait");
      if (!v) break;
      auto n = wholeNumber(*v, kMaxWaitMs);
      if (!n) error = QStringLiteral("--wait takes milliseconds from 0 to %1: \"%2\"").arg(kMaxWaitMs).arg(*v);
      else o.waitMs = *n;
    } else {
      error = QStringLiteral("unknown argument \"%1\"").arg(a);
    }
    // The first error ends the parse; values stored along with it are dropped, because
    // result.options stays unset.
    if (!error.isEmpty()) break;
  }
  // Without --check-glyphs a file name is required; with it, --out may be left out.
  if (error.isEmpty() && o.out.isEmpty() && !o.checkGlyphs) error = QStringLiteral("--out is required");
  if (!error.isEmpty()) {
    result.error = error;
    return result;
  }
  result.options = o;
  return result;
}

}  // namespace motors::snapshot
