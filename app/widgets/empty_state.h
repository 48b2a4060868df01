#pragma once

#include <QIcon>
#include <QWidget>

#include "app/app_export.h"

namespace motors {

// What an empty list shows instead: a softly glowing icon and a message.
class APP_EXPORT EmptyState : public QWidget {
  Q_OBJECT
 public:
  EmptyState(const QIcon& icon, const QString& message, QWidget* parent = nullptr);
  QString message() const { return message_; }

 private:
  QString message_;
};

}  // namespace motors
