// Shop papers as PDF files: the same papers the app prints, made with the app
// library's own layout, without a window.
#include <QGuiApplication>

#include <cstdio>
#include <memory>

#include "app/i18n/i18n.h"
#include "app/papers/shop_papers.h"
#include "tools/motorsctl/cli.h"

namespace motors::cli {
namespace {

constexpr const char* kUsage = "usage: print job|sale|custody|po ID --pdf FILE [--lang CODE] [--width a4|80mm]";

int print(Context& c) {
  if (c.args.size() < 2) return fail(kUsage);
  const auto kind = paperKindFromName(QString::fromStdString(c.args[0]));
  if (!kind) return fail(kUsage);
  char* end = nullptr;
  const long long id = std::strtoll(c.args[1].c_str(), &end, 10);
  if (c.args[1].empty() || *end != '\0' || id <= 0) return fail("ID must be a record id, not \"" + c.args[1] + "\"");
  std::string pdf;
  std::string lang;
  PaperWidth width = PaperWidth::A4;
  for (size_t i = 2; i < c.args.size(); ++i) {
    const std::string& a = c.args[i];
    if (i + 1 >= c.args.size()) return fail(kUsage);
    const std::string& value = c.args[++i];
    if (a == "--pdf") {
      pdf = value;
    } else if (a == "--lang") {
      if (!isValidLang(QString::fromStdString(value))) return fail("unknown language \"" + value + "\"");
      lang = value;
    } else if (a == "--width") {
      if (value == "a4") width = PaperWidth::A4;
      else if (value == "80mm") width = PaperWidth::Roll80mm;
      else return fail("--width is a4 or 80mm");
    } else {
      return fail(kUsage);
    }
  }
  if (pdf.empty()) return fail(kUsage);

  // Fonts and the PDF writer need a GUI application; no window is opened.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  int argc = 1;
  char name[] = "motorsctl";
  char* argv[] = {name, nullptr};
  QGuiApplication app(argc, argv);
  // The app's language unless another is asked for; nothing is saved.
  initI18n(nullptr);
  if (lang.empty()) lang = c.prefs->getString("app_lang").value_or("en");
  setLang(QString::fromStdString(lang));

  QString error;
  if (!writePaperPdf(*c.store, *kind, id, width, QString::fromStdString(pdf), &error)) {
    return fail(error.toStdString());
  }
  std::printf("%s\n", pdf.c_str());
  return 0;
}

const bool registered = registerCommand(
    {"print", "print job|sale|custody|po ID --pdf FILE [--lang CODE] [--width a4|80mm]  a shop paper as PDF", print,
     kReadOnly});

}  // namespace
}  // namespace motors::cli
