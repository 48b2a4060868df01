#pragma once

#include <QtCore/qglobal.h>

// The sync library is linked into the app library, which offers it to the
// shell and to tests, and on its own into the command line and the
// end-to-end tests.
#if defined(MOTORS_SYNC_BUILD) || defined(MOTORS_APP_BUILD)
#define SYNC_EXPORT Q_DECL_EXPORT
#elif defined(MOTORS_SYNC_STATIC)
#define SYNC_EXPORT
#else
#define SYNC_EXPORT Q_DECL_IMPORT
#endif
