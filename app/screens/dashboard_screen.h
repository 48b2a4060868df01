#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

#include <array>

#include "app/app_export.h"

class QLabel;
class QVBoxLayout;

namespace motors {

class ElidedLabel;
class GlowLabel;
class LogoAvatar;
class MotorsApp;
class StatCard;
struct MotorKpis;
struct ScreenContext;

// The first tab: the shop's header, the month's key figures and what needs
// action. Recomputes the figures on every store change and whenever it is shown,
// updating the texts of the widgets it built once.
class APP_EXPORT DashboardScreen : public QWidget {
  Q_OBJECT
 public:
  explicit DashboardScreen(ScreenContext& ctx, QWidget* parent = nullptr);

  void refresh();

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct AttentionLine {
    QString icon;
    QColor colour;
    QString text;
    bool operator==(const AttentionLine&) const = default;
  };

  QWidget* buildBrandHeader();
  QWidget* buildHeroCard();
  QWidget* buildProfitCard();
  QWidget* buildAttentionCard();
  void refreshBrand();
  void refreshFigures(const MotorKpis& k);
  void refreshAttention(const QList<AttentionLine>& lines);

  MotorsApp& app_;

  LogoAvatar* logo_ = nullptr;
  ElidedLabel* name_ = nullptr;
  QLabel* tagline_ = nullptr;
  QLabel* contact_ = nullptr;

  GlowLabel* net_ = nullptr;
  QLabel* pillVehicles_ = nullptr;
  QLabel* pillService_ = nullptr;
  QLabel* pillExpenses_ = nullptr;

  std::array<StatCard*, 8> stats_{};
  // Money owed to the shop; opens its page.
  StatCard* owed_ = nullptr;
  ScreenContext& ctx_;

  QLabel* salesRevenue_ = nullptr;
  QLabel* vehicleProfit_ = nullptr;
  QLabel* serviceRevenue_ = nullptr;
  QLabel* serviceProfit_ = nullptr;
  QLabel* expenses_ = nullptr;
  QLabel* netLabel_ = nullptr;
  QLabel* netValue_ = nullptr;

  QWidget* attention_ = nullptr;
  QVBoxLayout* attentionLines_ = nullptr;
  QList<AttentionLine> shownAttention_;
  bool attentionBuilt_ = false;
};

APP_EXPORT QWidget* createDashboardScreen(ScreenContext& ctx);

}  // namespace motors
