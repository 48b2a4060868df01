# Sourced by the Wine checks: a private Wine prefix in DIR whose Windows user is
# "Rāj Kumār" (profile C:\users\Rāj Kumār: a space and non-ASCII letters, as on
# many shops' PCs), booted and ready. Sets WINEPREFIX, HOME, USER, gcc_dlls (the
# folder of MinGW-w64's own DLLs) and profile (the user's folder on this side).
#   wine_user_prefix DIR
wine_user_prefix() {
  export WINEPREFIX="$1/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  export HOME="$1/home" USER="Rāj Kumār" LOGNAME="Rāj Kumār"
  mkdir -p "$HOME"
  gcc_dlls=$(ls -d /usr/lib/gcc/x86_64-w64-mingw32/*-posix | sort -V | tail -1)
  wineboot -i >/dev/null 2>&1
  wineserver -w
  profile=$(find "$WINEPREFIX/drive_c/users" -mindepth 1 -maxdepth 1 -type d ! -name Public | head -1)
}
