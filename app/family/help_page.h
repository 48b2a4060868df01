#pragma once
// The help page: help topics (from the family's help service, saved on the
// device, or built in), a search, questions to the help service, a support
// ticket and a link to the full help centre.

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

#include "app/app_export.h"

namespace motors {

class APP_EXPORT VeskHelpPage : public QWidget {
  Q_OBJECT
 public:
  explicit VeskHelpPage(QWidget* parent = nullptr);
  ~VeskHelpPage() override;
};

}  // namespace motors
