; The Windows installer: a per-user install into %LOCALAPPDATA%\Programs\Vehicles
; (no administrator needed, so the self-update can replace the program folder),
; a Start-menu entry with the program's icon, and an uninstaller that Windows
; lists under Apps. The shop's data lives in the user's own data folder and is
; never touched by installing, updating or uninstalling.
;
;   makensis -DVERSION=1.0.0 -DBUILD=491772 -DSTAGE=<program folder> -DOUT=<setup.exe>
;            -DICON=<app_icon.ico> carvane.nsi

; The program is 64-bit; so is its installer (Unicode, like every amd64 target).
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user

!ifndef VERSION
  !error "VERSION is required"
!endif
!ifndef BUILD
  !error "BUILD is required"
!endif
!ifndef STAGE
  !error "STAGE is required"
!endif
!ifndef OUT
  !error "OUT is required"
!endif

!define PRODUCT "Vehicles"
!define PUBLISHER "TOLVEN"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\in.tolven.motors"

Name "${PRODUCT}"
OutFile "${OUT}"
InstallDir "$LOCALAPPDATA\Programs\${PRODUCT}"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
!ifdef ICON
  Icon "${ICON}"
  UninstallIcon "${ICON}"
!endif
VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "FileDescription" "${PRODUCT} setup"
VIAddVersionKey "FileVersion" "${VERSION}+${BUILD}"
VIAddVersionKey "ProductVersion" "${VERSION}+${BUILD}"
VIAddVersionKey "CompanyName" "${PUBLISHER}"
VIAddVersionKey "LegalCopyright" "${PUBLISHER}"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Section "Install"
  SetOutPath "$INSTDIR"
  File /r "${STAGE}\*.*"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortCut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\carvane.exe" "" "$INSTDIR\carvane.exe" 0
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}+${BUILD}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\carvane.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  Delete "$SMPROGRAMS\${PRODUCT}.lnk"
  ; Only a folder that holds the program goes (never one the user pointed
  ; elsewhere by hand); the shop's data folder stays where it is.
  IfFileExists "$INSTDIR\carvane.exe" 0 +2
    RMDir /r "$INSTDIR"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
