#include "host/win_host.h"

#ifdef _WIN32

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <dwmapi.h>
#include <objbase.h>

#include <cstdio>
#include <iostream>
#include <io.h>

namespace carvane {

namespace {

constexpr DWORD kUseImmersiveDarkMode = 20;  // DWMWA_USE_IMMERSIVE_DARK_MODE
constexpr wchar_t kPersonalizeKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";

void reopenStream(FILE* stream, int fallbackFd) {
  FILE* unused = nullptr;
  if (freopen_s(&unused, "CONOUT$", "w", stream) != 0) _dup2(_fileno(stdout), fallbackFd);
}

}  // namespace

void attachConsole() {
  if (::AttachConsole(ATTACH_PARENT_PROCESS) || !::IsDebuggerPresent()) return;
  if (!::AllocConsole()) return;
  reopenStream(stdout, 1);
  reopenStream(stderr, 2);
  std::ios::sync_with_stdio();
}

ComApartment::ComApartment() {
  initialised_ = SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
}

ComApartment::~ComApartment() {
  if (initialised_) ::CoUninitialize();
}

void applyTitleBarTheme(void* hwnd) {
  DWORD light = 0;
  DWORD size = sizeof(light);
  const LSTATUS status = ::RegGetValueW(HKEY_CURRENT_USER, kPersonalizeKey, L"AppsUseLightTheme",
                                        RRF_RT_REG_DWORD, nullptr, &light, &size);
  if (status != ERROR_SUCCESS) return;
  const BOOL dark = light == 0 ? TRUE : FALSE;
  ::DwmSetWindowAttribute(static_cast<HWND>(hwnd), kUseImmersiveDarkMode, &dark, sizeof(dark));
}

bool isColourChangeMessage(unsigned message) { return message == WM_DWMCOLORIZATIONCOLORCHANGED; }

}  // namespace carvane

#endif
