#pragma once

#include <QWidget>

#include <vector>

#include "app/app_export.h"
#include "app/theme/hud_panel.h"

class QLabel;

namespace motors {

// One line of business described for a new dealer. Texts are English and
// translated where shown.
struct GuideEntry {
  const char* key;
  const char* icon;  // one emoji
  const char* title;
  const char* capital;
  const char* margin;
  const char* turnover;
  const char* risk;
  const char* summary;
  std::vector<const char*> tips;
  std::vector<const char*> licences;  // may be empty
};

// The guide's lines of business in the order shown.
APP_EXPORT const std::vector<GuideEntry>& guideEntries();

// A card that shows an entry's title, capital and risk, and opens on a tap to
// the summary, margin and turnover, tips and licences.
class APP_EXPORT GuideCard : public HudPanel {
  Q_OBJECT
 public:
  explicit GuideCard(const GuideEntry& entry, QWidget* parent = nullptr);

  bool isExpanded() const { return expanded_; }
  void setExpanded(bool expanded);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QWidget* body_;
  QLabel* chevron_;
  bool expanded_ = false;
};

// The business guide's page content, every card collapsed.
APP_EXPORT QWidget* createGuideScreen();

}  // namespace motors
