#pragma once

// The pieces the list tabs are made of, one header each: the list screen,
// cards and rows, status badges, filter chips, icon avatars, photo
// thumbnails and small text pieces.

#include "app/screens/filter_chips.h"
#include "app/screens/icon_avatar.h"
#include "app/screens/list_card.h"
#include "app/screens/list_labels.h"
#include "app/screens/list_screen.h"
#include "app/screens/photo_thumb.h"
#include "app/screens/status_badge.h"
