#pragma once

// Windows-only parts of the host program, kept free of Qt.

#ifdef _WIN32

namespace carvane {

// Attaches to the console of the parent process; under a debugger without one,
// opens a console of its own. Without either the program runs without a console.
void attachConsole();

// On a crash, writes the faulting code and a stack of module+offset lines to
// standard error and to crash.txt in the given folder (UTF-8 path), so a report
// from a shop's PC can be read against the build's symbols.
void installCrashTrace(const char* folderUtf8);

// Single-threaded COM apartment for the UI thread, released at the end of the run.
class ComApartment {
 public:
  ComApartment();
  ~ComApartment();
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;

 private:
  bool initialised_ = false;
};

// Dark or light title bar after the user's app mode; unchanged when it cannot be read.
void applyTitleBarTheme(void* hwnd);

// True for the message that tells the desktop window manager's colours changed.
bool isColourChangeMessage(unsigned message);

}  // namespace carvane

#endif
