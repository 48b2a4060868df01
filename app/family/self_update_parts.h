#pragma once
// The pieces of the self-update below the screen level: names and folders,
// checking a package, downloading it, the apply scripts and starting them.
// Exported so the tests can drive each one.

#include <QByteArray>
#include <QJsonObject>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

#include "app/app_export.h"
#include "app/family/self_update.h"

class QDialog;
class QWidget;

namespace motors {

class Preferences;

inline constexpr const char* kUpdateReadyKey = "vesk.update.ready";
inline constexpr const char* kUpdateTriedKey = "vesk.update.tried";

// The block this platform's builds are announced in: "windows" or "linux".
APP_EXPORT const std::optional<QJsonObject>& veskPlatformBlock(const VeskApp& app);

// The update folder (temporary folder + "vesk_updates"), made when missing. Empty
// when it cannot be made, or (where folders have owners) belongs to someone else.
APP_EXPORT QString veskUpdateDir();
// The package's file name: the last segment of the address, decoded. Empty unless
// it is a plain name of letters, digits, ".", "-" and "_" (and not "." or "..").
APP_EXPORT QString veskPackageName(const QString& zip);

// A downloaded package and what it must match to be applied.
struct APP_EXPORT VeskPackage {
  QString path;
  std::int64_t build = 0;
  std::int64_t size = 0;  // 0: any length
  QString sha256;
  QByteArray signature;

  static VeskPackage of(const VeskUpdate& update, const QString& path);
  // The ready record: {"build", "path", "size", "sha256", "sig"}.
  QJsonObject toJson() const;
  static VeskPackage fromJson(const QJsonObject& json);
};

// The publisher's key that signs packages (raw 32-byte Ed25519 key). Tests install
// their own; an empty key puts the built-in one back.
APP_EXPORT void setVeskUpdatePublicKeyForTests(const QByteArray& rawKey);
// Empty when the file has the expected size (when one is given), SHA-256 and
// signature; otherwise why not.
APP_EXPORT QString veskVerifyPackage(const VeskPackage& package);

// Fetches the package of update into the update folder, or reuses a complete one
// already there, and verifies it. progress (may be empty) gets fractions 0..1,
// only when the total is known. done(path, error) runs once, later, on this
// thread; never after context has gone (context may be null).
APP_EXPORT void veskDownload(const VeskUpdate& update, QObject* context, std::function<void(double)> progress,
                             std::function<void(const QString& path, const QString& error)> done);

// The apply scripts. PowerShell for Windows (CR LF line ends), POSIX sh elsewhere.
APP_EXPORT QString veskApplyScript(const QString& zip, const QString& work, const QString& dest, const QString& exe,
                                   std::int64_t pid, bool restart);
APP_EXPORT QString veskApplyScriptPosix(const QString& zip, const QString& work, const QString& dest,
                                        const QString& exe, std::int64_t pid, bool restart);
// Text between single quotes, as the script languages read it.
APP_EXPORT QString veskPowerShellQuoted(const QString& text);
APP_EXPORT QString veskShellQuoted(const QString& text);

// The running program as the apply step sees it; tests replace it so that a
// folder of their own is updated and their own process is not ended.
struct APP_EXPORT VeskProgram {
  QString exe;            // the program file
  QString dest;           // its folder
  std::int64_t pid = 0;   // the process the script waits for
  std::function<void(int code)> quit;  // ends the program
  // Whether the program may end now (the main window's close check: a failed
  // last save is asked about first); empty: it may.
  std::function<bool()> mayEnd;
};
APP_EXPORT VeskProgram veskProgram();
// Whether this user may replace the running program's files.
APP_EXPORT bool veskProgramFolderWritable();
APP_EXPORT void setVeskProgramForTests(std::optional<VeskProgram> program);

// Verifies the package again, writes the apply script next to it and starts it
// detached; with restart the program then ends. False (and why) when nothing
// was started; a package that fails verification is deleted.
APP_EXPORT bool veskApplyPackage(const VeskPackage& package, bool restart, QString* error = nullptr);
// The same without ending the program: the script restarts it when restart is set.
APP_EXPORT bool veskStartApply(const VeskPackage& package, bool restart, QString* error = nullptr);
// Arms the close hook with this package (replacing one armed earlier).
APP_EXPORT void veskInstallOnExit(const VeskPackage& package);
APP_EXPORT bool veskExitHookArmed();
APP_EXPORT void veskDisarmExitHook();
// A package left ready by an earlier run: true when it is being applied and the
// program is about to end.
APP_EXPORT bool veskPendingUpdate(QWidget* context, Preferences* prefs);

// The update dialog over the whole application, shown; nothing but the end of the
// download closes it. progress: a value already known (else the bar runs indeterminate).
APP_EXPORT QDialog* openVeskUpdateDialog(QWidget* parent, const VeskApp& app,
                                        std::optional<double> progress = std::nullopt);
// The update dialog's text: "Downloading…", then two blanks and the whole percent.
APP_EXPORT QString veskDownloadingText(std::optional<double> progress);

// Tests: forget the once-per-run check, the exit hook and the count.
APP_EXPORT void resetVeskSelfUpdateForTests();

}  // namespace motors
