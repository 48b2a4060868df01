/*
 * Windows-only host support: a console for the program's output, a crash trace, a COM apartment
 * and a title bar that follows the user's light or dark app mode. installCrashTrace stores the
 * path of the crash file in a fixed global buffer and registers traceCrash as the
 * unhandled-exception filter. On a crash, traceCrash walks the stack frame by frame with the
 * unwind tables and writes each frame through crashLine. applyTitleBarTheme reads the app mode
 * from the current user's registry and sets the dark-mode window attribute.
 */
#include "host/win_host.h"

#ifdef _WIN32

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <dwmapi.h>
#include <objbase.h>

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <iostream>
#include <io.h>
#include <string>

namespace carvane {

namespace {

constexpr DWORD kUseImmersiveDarkMode = 20;  // DWMWA_USE_IMMERSIVE_DARK_MODE
// The key under HKEY_CURRENT_USER that holds AppsUseLightTheme.
constexpr wchar_t kPersonalizeKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";

// Points a C stream at the console that was just allocated, so output written to it appears there.
void reopenStream(FILE* stream, int fallbackFd) {
  FILE* unused = nullptr;
  if (freopen_s(&unused, "CONOUT$", "w", stream) != 0) _dup2(_fileno(stdout), fallbackFd);
}

// A fixed buffer, filled before the filter is installed, lets the crash handler open the file
// without allocating; a 0 first character means no file is written.
wchar_t g_crashFile[MAX_PATH] = {};

// Appends one line to standard error and to the crash file; no allocation, so it
// still works when the heap is what broke.
void crashLine(HANDLE file, const char* text) {
  const DWORD n = static_cast<DWORD>(std::strlen(text));
  DWORD written = 0;
  ::WriteFile(::GetStdHandle(STD_ERROR_HANDLE), text, n, &written, nullptr);
  if (file != INVALID_HANDLE_VALUE) ::WriteFile(file, text, n, &written, nullptr);
}

// Writes the module's file name and the offset of pc within it, e.g. pc 0x7ff612342345 in a module
// loaded at 0x7ff612340000 gives "  module.dll+0x2345"; it writes the bare address when no module
// contains pc. UNCHANGED_REFCOUNT means the handle needs no release.
void describeAddress(char* out, size_t size, DWORD64 pc) {
  HMODULE module = nullptr;
  char name[MAX_PATH] = "?";
  if (::GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           reinterpret_cast<LPCSTR>(pc), &module) &&
      module) {
    char path[MAX_PATH];
    const DWORD len = ::GetModuleFileNameA(module, path, MAX_PATH);
    if (len > 0) {
      const char* base = path + len;
      while (base > path && base[-1] != '\\' && base[-1] != '/') --base;
      std::snprintf(name, sizeof(name), "%s", base);
    }
    std::snprintf(out, size, "  %s+0x%llx\n", name,
                  static_cast<unsigned long long>(pc - reinterpret_cast<DWORD64>(module)));
  } else {
    std::snprintf(out, size, "  0x%llx\n", static_cast<unsigned long long>(pc));
  }
}

LONG WINAPI traceCrash(EXCEPTION_POINTERS* info) {
  // The file is opened only at crash time, in append mode and created if absent, so successive
  // crashes add to one file and nothing is held open while the program runs.
  HANDLE file = g_crashFile[0] ? ::CreateFileW(g_crashFile, FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                               FILE_ATTRIBUTE_NORMAL, nullptr)
                               : INVALID_HANDLE_VALUE;
  char line[512];
  SYSTEMTIME now;
  ::GetSystemTime(&now);
  std::snprintf(line, sizeof(line), "carvane crashed %04u-%02u-%02u %02u:%02u:%02u UTC: exception 0x%08lx at\n",
                now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond,
                static_cast<unsigned long>(info->ExceptionRecord->ExceptionCode));
  crashLine(file, line);
  // Unwinding works on a copy, so the context that later handlers receive is left untouched.
  CONTEXT context = *info->ContextRecord;
  // At most 48 frames; a zero instruction pointer means the walk has run off the stack.
  for (int frame = 0; frame < 48 && context.Rip != 0; ++frame) {
    describeAddress(line, sizeof(line), context.Rip);
    crashLine(file, line);
    DWORD64 imageBase = 0;
    PRUNTIME_FUNCTION function = ::RtlLookupFunctionEntry(context.Rip, &imageBase, nullptr);
    if (!function) {
      // A leaf function: the return address is on top of the stack.
      context.Rip = *reinterpret_cast<DWORD64*>(context.Rsp);
      context.Rsp += 8;
      continue;
    }
    void* handlerData = nullptr;
    DWORD64 establisher = 0;
    ::RtlVirtualUnwind(UNW_FLAG_NHANDLER, imageBase, context.Rip, function, &context, &handlerData, &establisher,
                       nullptr);
  }
  if (file != INVALID_HANDLE_VALUE) ::CloseHandle(file);
  // Lets the system's usual crash handling go on after the trace is written.
  return EXCEPTION_CONTINUE_SEARCH;
}

}  // namespace

void installCrashTrace(const char* folderUtf8) {
  // Cleared first, so a call with an empty folder leaves no earlier path behind.
  g_crashFile[0] = 0;
  if (folderUtf8 && *folderUtf8) {
    wchar_t folder[MAX_PATH];
    const int n = ::MultiByteToWideChar(CP_UTF8, 0, folderUtf8, -1, folder, MAX_PATH);
    // Leaves room for the 10 characters of \crash.txt and the terminator.
    if (n > 0 && std::wcslen(folder) + 12 < MAX_PATH) {
      std::wcscpy(g_crashFile, folder);
      std::wcscat(g_crashFile, L"\\crash.txt");
    }
  }
  ::SetUnhandledExceptionFilter(traceCrash);
}

void attachConsole() {
  // Returns once the parent's console is attached, or when no debugger is present; only a debugged
  // run without a parent console gets a console of its own.
  if (::AttachConsole(ATTACH_PARENT_PROCESS) || !::IsDebuggerPresent()) return;
  if (!::AllocConsole()) return;
  reopenStream(stdout, 1);
  reopenStream(stderr, 2);
  // Re-synchronises the C++ streams with the reopened C streams.
  std::ios::sync_with_stdio();
}

ComApartment::ComApartment() {
  // CoUninitialize must balance only a successful initialisation, so the outcome is kept.
  initialised_ = SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
}

ComApartment::~ComApartment() {
  if (initialised_) ::CoUninitialize();
}

void applyTitleBarTheme(void* hwnd) {
  DWORD light = 0;
  DWORD size = sizeof(light);
  // RRF_RT_REG_DWORD accepts only a DWORD value; a missing or differently typed value leaves the
  // title bar as it is.
  const LSTATUS status = ::RegGetValueW(HKEY_CURRENT_USER, kPersonalizeKey, L"AppsUseLightTheme",
                                        RRF_RT_REG_DWORD, nullptr, &light, &size);
  if (status != ERROR_SUCCESS) return;
  // AppsUseLightTheme set to 0 means the user chose dark mode.
  const BOOL dark = light == 0 ? TRUE : FALSE;
  ::DwmSetWindowAttribute(static_cast<HWND>(hwnd), kUseImmersiveDarkMode, &dark, sizeof(dark));
}

bool isColourChangeMessage(unsigned message) { return message == WM_DWMCOLORIZATIONCOLORCHANGED; }

}  // namespace carvane

#endif
