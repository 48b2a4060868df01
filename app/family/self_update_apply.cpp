// Applying a package: the update folder, the apply scripts, starting them, the
// close hook and a package left ready by an earlier run.
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QProcess>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <string>

#include "app/family/family_context.h"
#include "app/family/registry.h"
#include "app/family/self_update_parts.h"
#include "app/i18n/i18n.h"
#include "app/main_window.h"
#include "app/widgets/message_bar.h"
#include "core/prefs/preferences.h"

#ifndef Q_OS_WIN
#include <unistd.h>
#endif

namespace motors {

namespace {

// Pause of 1.5 s between showing "Updating to the new version…" and applying a package left ready
// by an earlier run, so the message can be seen before the program ends.
constexpr int kPendingPauseMs = 1500;

#ifdef Q_OS_WIN
// The apply script is written to the update folder as kVeskAppId plus this suffix, so each new
// apply overwrites the previous script instead of adding another.
constexpr const char* kScriptSuffix = "_apply.ps1";
#else
constexpr const char* kScriptSuffix = "_apply.sh";
#endif

// Set only through setVeskProgramForTests; while it holds a value, veskProgram returns that value
// unchanged instead of describing the running process.
std::optional<VeskProgram>& programOverride() {
  static std::optional<VeskProgram> program;
  return program;
}

// Holds at most one armed close action: veskInstallOnExit replaces it, while veskDisarmExitHook
// and runVeskExitHook empty it.
std::function<void()>& exitHook() {
  static std::function<void()> hook;
  return hook;
}

// ASCII letters, digits, ".", "-" and "_" only, so accented letters, spaces, slashes and
// backslashes all make a package name unusable.
bool plainNameChar(QChar c) {
  const char16_t u = c.unicode();
  return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '.' || u == '-' ||
         u == '_';
}

// Accepts a JSON number or a numeric string and truncates toward zero, so "42.9" gives 42; any
// other type, or a string that does not parse, gives 0.
std::int64_t wholeNumber(const QJsonValue& v) {
  if (v.isDouble()) return static_cast<std::int64_t>(v.toDouble());
  if (v.isString()) return static_cast<std::int64_t>(v.toString().toDouble());
  return 0;
}

}  // namespace

// Chosen at compile time, so each build reads only its own platform's block.
const std::optional<QJsonObject>& veskPlatformBlock(const VeskApp& app) {
#ifdef Q_OS_WIN
  return app.windows;
#else
  return app.linux;
#endif
}

// Empty means there is nowhere to download or apply; callers treat that as a failure. mkpath also
// succeeds when the folder already exists.
QString veskUpdateDir() {
  const QString dir = QDir::tempPath() + QStringLiteral("/vesk_updates");
  if (!QDir().mkpath(dir)) return {};
#ifndef Q_OS_WIN
  // The temporary folder is shared on this platform: a folder someone else made
  // could have its package swapped after the check, so only our own is used.
  QFileInfo info(dir);
  if (!info.isDir() || info.isSymLink() || info.ownerId() != static_cast<uint>(::getuid())) return {};
  // Owner-only read, write and search (0700), so other users can neither list nor replace files in
  // the folder between the check and the apply.
  QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
#endif
  return dir;
}

QString veskPackageName(const QString& zip) {
  const QUrl url(zip);
  if (!url.isValid()) return {};
  // The last segment as sent, decoded on its own: an encoded "/" stays inside it and is refused.
  const QString path = url.path(QUrl::FullyEncoded);
  const QString name = QUrl::fromPercentEncoding(path.mid(path.lastIndexOf(QLatin1Char('/')) + 1).toUtf8());
  if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) return {};
  for (QChar c : name)
    if (!plainNameChar(c)) return {};
  return name;
}

// Copies only what verification compares; the path is given separately because it depends on where
// the download was stored.
VeskPackage VeskPackage::of(const VeskUpdate& update, const QString& path) {
  VeskPackage p;
  p.path = path;
  p.build = update.build;
  p.size = update.size;
  p.sha256 = update.sha256;
  p.signature = update.signature;
  return p;
}

// Numbers are stored as JSON doubles and the signature as base64, which is the form fromJson reads
// back through wholeNumber and fromBase64.
QJsonObject VeskPackage::toJson() const {
  QJsonObject json;
  json.insert(QStringLiteral("build"), static_cast<double>(build));
  json.insert(QStringLiteral("path"), path);
  json.insert(QStringLiteral("size"), static_cast<double>(size));
  json.insert(QStringLiteral("sha256"), sha256);
  json.insert(QStringLiteral("sig"), QString::fromLatin1(signature.toBase64()));
  return json;
}

// Missing keys become 0 or empty: a zero size then accepts any length, and an empty path is
// rejected by veskPendingUpdate.
VeskPackage VeskPackage::fromJson(const QJsonObject& json) {
  VeskPackage p;
  p.build = wholeNumber(json.value(QStringLiteral("build")));
  p.path = json.value(QStringLiteral("path")).toString();
  p.size = wholeNumber(json.value(QStringLiteral("size")));
  p.sha256 = json.value(QStringLiteral("sha256")).toString();
  p.signature = QByteArray::fromBase64(json.value(QStringLiteral("sig")).toString().toLatin1());
  return p;
}

// Inside PowerShell single quotes, only a doubled quote stands for a quote: O'Brien becomes
// 'O''Brien'.
QString veskPowerShellQuoted(const QString& text) {
  QString quoted = text;
  quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
  return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

// sh has no escape inside single quotes, so each quote closes the string, adds an escaped quote
// and reopens it: it's becomes 'it'\''s'.
QString veskShellQuoted(const QString& text) {
  QString quoted = text;
  quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
  return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

// The script waits up to 120 s for pid to end, unpacks zip into work, and copies the archive's
// first top-level folder over dest. Any failure is appended to "<zip>.log". The restart line sits
// after the try/catch, so with restart the program is started whether or not the copy worked.
QString veskApplyScript(const QString& zip, const QString& work, const QString& dest, const QString& exe,
                        std::int64_t pid, bool restart) {
  QStringList lines;
  lines << QStringLiteral("$zip = ") + veskPowerShellQuoted(zip) + QStringLiteral("; $work = ") +
               veskPowerShellQuoted(work) + QStringLiteral("; $dest = ") + veskPowerShellQuoted(dest) +
               QStringLiteral("; $exe = ") + veskPowerShellQuoted(exe);
  lines << QStringLiteral("Wait-Process -Id %1 -Timeout 120 -ErrorAction SilentlyContinue").arg(pid);
  lines << QStringLiteral("Start-Sleep -Milliseconds 700");
  lines << QStringLiteral("try {");
  lines << QStringLiteral("  if (Test-Path -LiteralPath $work) { Remove-Item -LiteralPath $work -Recurse -Force }");
  lines << QStringLiteral("  Expand-Archive -LiteralPath $zip -DestinationPath $work -Force -ErrorAction Stop");
  lines << QStringLiteral("  $src = Get-ChildItem -LiteralPath $work -Directory | Select-Object -First 1");
  lines << QStringLiteral("  if (-not $src) { throw \"empty update\" }");
  lines << QStringLiteral("  robocopy $src.FullName $dest /E /R:5 /W:1 /NFL /NDL /NJH /NJS /NP | Out-Null");
  // Robocopy exit codes below 8 mean the copy finished, with or without changed files; 8 and above
  // mean some files could not be copied.
  lines << QStringLiteral("  if ($LASTEXITCODE -ge 8) { throw \"copy failed (robocopy $LASTEXITCODE)\" }");
  lines << QStringLiteral("  Remove-Item -LiteralPath $work -Recurse -Force; Remove-Item -LiteralPath $zip -Force");
  lines << QStringLiteral(
      "} catch { Add-Content -LiteralPath ($zip + \".log\") -Value (\"\" + (Get-Date) + \" \" + $_) }");
  if (restart) lines << QStringLiteral("Start-Process -FilePath $exe");
  // The whole script uses CR LF line ends, including a line end after the last line.
  return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

// The wait loop polls kill -0 up to 1200 times, 0.1 s apart, which gives the same 120 s limit as
// the PowerShell script.
QString veskApplyScriptPosix(const QString& zip, const QString& work, const QString& dest, const QString& exe,
                             std::int64_t pid, bool restart) {
  QStringList lines;
  lines << QStringLiteral("#!/bin/sh");
  lines << QStringLiteral("zip=") + veskShellQuoted(zip) + QStringLiteral("; work=") + veskShellQuoted(work) +
               QStringLiteral("; dest=") + veskShellQuoted(dest) + QStringLiteral("; exe=") + veskShellQuoted(exe);
  // Wait for the program to end (at most 120 s), then give it a moment to let go of its files.
  lines << QStringLiteral("exec </dev/null >/dev/null 2>&1");
  lines << QStringLiteral("i=0; while kill -0 %1 2>/dev/null && [ \"$i\" -lt 1200 ]; do sleep 0.1; i=$((i+1)); done")
               .arg(pid);
  lines << QStringLiteral("sleep 0.7");
  // fail appends the date and the reason to "$zip.log" and returns 1, so each step can stop apply
  // in one expression.
  lines << QStringLiteral("fail() { printf '%s %s\\n' \"$(date)\" \"$1\" >> \"$zip.log\"; return 1; }");
  lines << QStringLiteral("apply() {");
  lines << QStringLiteral("  rm -rf \"$work\" || { fail \"cannot clear $work\"; return 1; }");
  lines << QStringLiteral("  unzip -q \"$zip\" -d \"$work\" || { fail \"unpack failed\"; return 1; }");
  lines << QStringLiteral("  src=''");
  // The glob also matches hidden folders (".[!.]*" skips "." and ".."). Symbolic links are passed
  // over, so a link in the archive cannot make the copy read from outside work.
  lines << QStringLiteral(
      "  for d in \"$work\"/* \"$work\"/.[!.]*; do if [ -d \"$d\" ] && [ ! -L \"$d\" ]; then src=$d; break; fi; "
      "done");
  lines << QStringLiteral("  [ -n \"$src\" ] || { fail \"empty update\"; return 1; }");
  // "$src/." copies the folder's contents, hidden files included, into dest, overwriting files
  // that are already there.
  lines << QStringLiteral("  cp -R \"$src/.\" \"$dest/\" || { fail \"copy failed\"; return 1; }");
  // The package and the unpacked files are removed only after a successful copy; after a failure
  // the package stays, and the tried record keeps it from being applied again at start-up.
  lines << QStringLiteral("  rm -rf \"$work\"; rm -f \"$zip\"");
  lines << QStringLiteral("}");
  lines << QStringLiteral("apply");
  // Runs whatever the result of apply. setsid and nohup keep the new program alive after the
  // script ends, and it starts from its own folder.
  if (restart) lines << QStringLiteral("cd \"$dest\" && nohup setsid \"$exe\" </dev/null >/dev/null 2>&1 &");
  return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

// Built anew on each call. mayEnd asks the first MainWindow among the top-level widgets; when no
// main window exists, the program may end.
VeskProgram veskProgram() {
  if (programOverride()) return *programOverride();
  VeskProgram p;
  p.exe = QCoreApplication::applicationFilePath();
  p.dest = QCoreApplication::applicationDirPath();
  p.pid = QCoreApplication::applicationPid();
  p.quit = [](int code) { QCoreApplication::exit(code); };
  p.mayEnd = [] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* window = qobject_cast<MainWindow*>(w)) return window->mayClose();
    return true;
  };
  return p;
}

// Passing nullopt brings back the description of the real process.
void setVeskProgramForTests(std::optional<VeskProgram> program) { programOverride() = std::move(program); }

// Checks only the folder itself; files inside it that are read-only are not detected here.
bool veskProgramFolderWritable() {
  const QFileInfo folder(veskProgram().dest);
  return folder.isDir() && folder.isWritable();
}

// Order matters: the location is checked before the file is verified, the folder's write access
// before a script is written, and the tried build is recorded before the script starts.
bool veskStartApply(const VeskPackage& package, bool restart, QString* error) {
  auto failed = [error](const QString& why) {
    if (error) *error = why;
    return false;
  };
  const QString dir = veskUpdateDir();
  const QFileInfo info(package.path);
  // Only a package inside our own update folder is ever applied.
  if (dir.isEmpty() || QDir(info.absolutePath()).canonicalPath() != QDir(dir).canonicalPath())
    return failed(QStringLiteral("the package is not in the update folder"));
  const QString problem = veskVerifyPackage(package);
  if (!problem.isEmpty()) {
    QFile::remove(package.path);
    return failed(QStringLiteral("verification failed: ") + problem);
  }
  const VeskProgram program = veskProgram();
  // A script that cannot copy would only log its failure at every close.
  if (!veskProgramFolderWritable()) return failed(QStringLiteral("the program folder cannot be written"));
  const QString script = dir + QLatin1Char('/') + QLatin1String(kVeskAppId) + QLatin1String(kScriptSuffix);
  const QString work = dir + QStringLiteral("/unpacked_") + QLatin1String(kVeskAppId);
  const QString zip = info.absoluteFilePath();
#ifdef Q_OS_WIN
  // The UTF-8 byte order mark makes Windows PowerShell read non-ASCII paths as UTF-8 rather than
  // in the system code page.
  const QByteArray bytes =
      QByteArrayLiteral("\xEF\xBB\xBF") +
      veskApplyScript(QDir::toNativeSeparators(zip), QDir::toNativeSeparators(work),
                      QDir::toNativeSeparators(program.dest), QDir::toNativeSeparators(program.exe), program.pid,
                      restart)
          .toUtf8();
#else
  const QByteArray bytes = veskApplyScriptPosix(zip, work, program.dest, program.exe, program.pid, restart).toUtf8();
#endif
  // Removed first, so the open creates a new file instead of truncating whatever already stood at
  // that name.
  QFile::remove(script);
  QFile file(script);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size() || !file.flush())
    return failed(QStringLiteral("cannot write the apply script"));
  file.close();
  // From here on this build counts as tried, so veskPendingUpdate will not apply it again on a
  // later start, even if the script fails.
  if (std::shared_ptr<Preferences> prefs = familyPreferences()) prefs->setInt(kUpdateTriedKey, package.build);
#ifdef Q_OS_WIN
  // Bypass lets the unsigned script run under a restrictive execution policy, and the hidden
  // window keeps it out of sight.
  const bool started = QProcess::startDetached(
      QStringLiteral("powershell.exe"), {QStringLiteral("-NoProfile"), QStringLiteral("-ExecutionPolicy"),
                                         QStringLiteral("Bypass"), QStringLiteral("-WindowStyle"),
                                         QStringLiteral("Hidden"), QStringLiteral("-File"),
                                         QDir::toNativeSeparators(script)});
#else
  // Run through /bin/sh, so the script file needs no execute permission.
  const bool started = QProcess::startDetached(QStringLiteral("/bin/sh"), {script});
#endif
  if (!started) return failed(QStringLiteral("cannot start the apply script"));
  return true;
}

bool veskApplyPackage(const VeskPackage& package, bool restart, QString* error) {
  // Ending now goes through the same question as closing the window, so work
  // whose last save failed is never dropped unasked; the update then waits
  // for the next close.
  if (restart) {
    const VeskProgram program = veskProgram();
    if (program.mayEnd && !program.mayEnd()) {
      if (error) *error = QStringLiteral("the program stays open");
      return false;
    }
  }
  if (!veskStartApply(package, restart, error)) return false;
  if (restart) {
    // The script is on its way: a close of the window must not start a second one.
    veskDisarmExitHook();
    // The script is already waiting for this pid, so the copy begins only after this quit has let
    // the process end.
    if (const VeskProgram program = veskProgram(); program.quit) program.quit(0);
  }
  return true;
}

// The package is captured by value. On close it is applied without a restart, and any error is
// dropped.
void veskInstallOnExit(const VeskPackage& package) {
  exitHook() = [package] { veskApplyPackage(package, false); };
}

bool veskExitHookArmed() { return static_cast<bool>(exitHook()); }
void veskDisarmExitHook() { exitHook() = nullptr; }

// The hook is moved out and cleared before it runs, so it runs at most once even if closing is
// reached again during the call.
void runVeskExitHook() {
  std::function<void()> hook = std::move(exitHook());
  exitHook() = nullptr;
  if (hook) hook();
}

// Returns false on every path where nothing was started; true means the apply is scheduled and the
// program is about to end.
bool veskPendingUpdate(QWidget* context, Preferences* prefs) {
  if (!prefs) return false;
  // A missing record reads as "{}", which gives an empty path, so the check below removes the key.
  const std::string text = prefs->getString(kUpdateReadyKey).value_or("{}");
  QJsonParseError parseError{};
  const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(text), &parseError);
  if (parseError.error != QJsonParseError::NoError || !doc.isObject()) return false;
  const VeskPackage package = VeskPackage::fromJson(doc.object());
  // A record for a build no newer than the running one, or whose file is gone, is stale and is
  // removed.
  if (package.build <= veskAppBuild() || package.path.isEmpty() || !QFileInfo(package.path).isFile()) {
    prefs->remove(kUpdateReadyKey);
    return false;
  }
  // A build that has already been tried is neither retried nor removed, so one failing package
  // cannot end the program at every start.
  if (prefs->getInt(kUpdateTriedKey).value_or(0) == package.build) return false;
  // Checked now so that a bad package is dropped before the user is told of an update.
  if (!veskVerifyPackage(package).isEmpty()) {
    QFile::remove(package.path);
    prefs->remove(kUpdateReadyKey);
    return false;
  }
  if (context) MessageBar::show(context, rt("Updating to the new version…"));
  // qApp owns the timer, so the apply still runs if the widget has closed; the guard only decides
  // whether the failure message can be shown.
  QTimer::singleShot(kPendingPauseMs, qApp, [package, guard = QPointer<QWidget>(context)] {
    QString error;
    // A false result covers a refused close (mayEnd), a verification failure and a script that
    // could not be written or started; the package then waits for the next chance.
    if (!veskApplyPackage(package, true, &error) && guard)
      showMessage(guard, t("The update could not be installed."));
  });
  return true;
}

}  // namespace motors
