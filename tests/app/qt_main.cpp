// GoogleTest main with a QApplication on the offscreen platform, so widget tests
// can create windows and post events.

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // The shell starts the family services' calls after its first frame: in the
  // tests they go to a closed port on this computer, never to the internet.
  // A test that wants a host sets its own address.
  if (qEnvironmentVariableIsEmpty("MOTORS_WEB_BASE")) qputenv("MOTORS_WEB_BASE", "http://127.0.0.1:9");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
