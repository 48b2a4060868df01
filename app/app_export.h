#pragma once

#include <QtCore/qglobal.h>

// Marks what the app library offers to the host program and to tests.
#if defined(MOTORS_APP_BUILD)
#define APP_EXPORT Q_DECL_EXPORT
#else
#define APP_EXPORT Q_DECL_IMPORT
#endif
