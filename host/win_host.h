#pragma once

// Windows-only parts of the host program, kept free of Qt.

#ifdef _WIN32

namespace carvane {

// Attaches to the console of the parent process; under a debugger without one,
// opens a console of its own. Without either the program runs without a console.
void attachConsole();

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
