// The floor of a start: a bare Qt window of the app's size that ends after
// its first frame. Built beside the app so both start under the same Qt.
#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <cstdio>

namespace {

class QuitAfterFirstFrame : public QObject {
 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && !done_) {
      done_ = true;
      std::puts("first frame painted");
      QTimer::singleShot(0, qApp, [] { QApplication::exit(0); });
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  bool done_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window;
  window.setWindowTitle(QStringLiteral("Vehicles"));
  window.setGeometry(10, 10, 1280, 720);
  QuitAfterFirstFrame firstFrame;
  window.installEventFilter(&firstFrame);
  QTimer::singleShot(60000, &app, [] { QApplication::exit(1); });
  window.show();
  return app.exec();
}
