#include "app/family/help_page.h"

namespace motors {

VeskHelpPage::VeskHelpPage(QWidget* parent) : QWidget(parent) {}
VeskHelpPage::~VeskHelpPage() = default;

}  // namespace motors
