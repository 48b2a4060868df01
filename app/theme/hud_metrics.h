/*
 * Compile-time sizes shared by the HUD's painters, fonts and style sheet, all in logical pixels
 * except the weights and the two opacities. As inline constexpr values, each has a single
 * definition across every file that includes it, and none is computed at run time.
 */
#pragma once

// Sizes of the HUD look in logical pixels: corner radii, spacings, font sizes.

#include <QtGlobal>

namespace motors::hud {

// Corner radii.
inline constexpr qreal kCardRadius = 16;
inline constexpr qreal kDialogRadius = 18;
inline constexpr qreal kSheetRadius = 22;
inline constexpr qreal kButtonRadius = 12;
inline constexpr qreal kFieldRadius = 12;
inline constexpr qreal kMenuRadius = 12;
inline constexpr qreal kMessageBarRadius = 12;
inline constexpr qreal kChipRadius = 20;
inline constexpr qreal kFabRadius = 16;
inline constexpr qreal kIconTileRadius = 8;
inline constexpr qreal kAccentBarRadius = 2;

// Spacings.
inline constexpr int kFieldPadding = 12;
// The button paddings go into the QPushButton rule as vertical then horizontal px values. The
// focused-field rule hardcodes padding 7px 11px, one less than the normal 8px and kFieldPadding,
// so the 2px focus border does not shift the text; that rule must follow any change to
// kFieldPadding.
inline constexpr int kButtonPadH = 18;
inline constexpr int kButtonPadV = 14;
inline constexpr int kPanelPadding = 16;
inline constexpr int kSectionTopPadding = 14;
inline constexpr int kGridGap = 12;
inline constexpr int kGridColumnWidth = 200;
inline constexpr int kGridMaxColumns = 4;
inline constexpr int kBackgroundGridStep = 36;
inline constexpr int kSheetSidePadding = 16;
inline constexpr int kSheetTopPadding = 4;
inline constexpr int kSheetBottomPadding = 20;
inline constexpr int kSheetTitleGap = 14;
inline constexpr int kSheetFieldGap = 12;
inline constexpr int kSheetButtonGap = 6;
inline constexpr int kFieldLabelGap = 4;
inline constexpr int kMessageBarMargin = 16;
inline constexpr int kEmptyStateSpace = 28;
inline constexpr int kEmptyStateGap = 10;

// Font sizes.
inline constexpr qreal kBodySize = 14;
// hudFont turns these pixel sizes into points at 72/96, so 12 becomes 9 pt and kBottomNavLabelSize
// 10.5 becomes 7.875 pt.
inline constexpr qreal kSmallSize = 12;
inline constexpr qreal kLabelSize = 12;
inline constexpr qreal kTitleLargeSize = 22;
inline constexpr qreal kTitleMediumSize = 16;
inline constexpr qreal kAppBarTitleSize = 19;
inline constexpr qreal kNavLabelSize = 11;
inline constexpr qreal kBottomNavLabelSize = 10.5;
inline constexpr qreal kStatLabelSize = 11;
inline constexpr qreal kStatValueSize = 22;
inline constexpr qreal kSectionTitleSize = 14;
inline constexpr qreal kZoomPillTextSize = 13;

// Font weights (OpenType scale).
inline constexpr int kWeightMedium = 500;
// hudFont casts these straight to QFont::Weight, so they are used exactly as written, with no
// scale conversion.
inline constexpr int kWeightSemiBold = 600;
inline constexpr int kWeightBold = 700;
inline constexpr int kWeightHeavy = 800;

// Icon sizes.
inline constexpr int kSmallIcon = 16;
inline constexpr int kSectionIcon = 18;
inline constexpr int kNavIcon = 22;
inline constexpr int kEmptyStateIcon = 40;

// Statistic card.
inline constexpr int kStatTilePadding = 6;
inline constexpr int kStatTileGap = 8;
inline constexpr int kStatValueGap = 10;
inline constexpr int kStatSubGap = 2;

// Section card.
inline constexpr int kAccentBarWidth = 4;
inline constexpr int kAccentBarHeight = 18;
inline constexpr int kSectionBarGap = 10;
inline constexpr int kSectionIconGap = 8;
inline constexpr int kSectionContentGap = 12;

// Swipe-to-delete background.
inline constexpr int kDeleteIcon = 24;
inline constexpr int kDeleteEdgeGap = 16;

// Form sheet and message bar.
inline constexpr int kSheetMaxWidth = 640;
// These are opacities from 0 to 1, not sizes.
inline constexpr double kScrimOpacity = 0.54;
inline constexpr int kMessageBarMaxWidth = 560;
inline constexpr int kMessageBarPadH = 16;
inline constexpr int kMessageBarPadV = 14;

// Zoom reset pill.
inline constexpr int kPillRight = 10;
inline constexpr int kPillTop = 6;
inline constexpr int kPillPadH = 12;
inline constexpr int kPillPadV = 6;
inline constexpr int kPillIcon = 18;
inline constexpr int kPillGap = 6;
inline constexpr double kPillOpacity = 0.72;

}  // namespace motors::hud
