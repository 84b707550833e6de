#pragma once

// The application's visual style for Qt Widgets: include this one header.
//
//   Colours     RendivoPalette::accent(widget), ::secondaryText(widget), …
//               resolve light or dark from the widget's palette; or
//               RendivoPalette::color(RendivoPalette::Name::…, palette).
//   Buttons     new RendivoButton(tr("Continue"), RendivoButtonStyle::Role::primary,
//                                 RendivoButtonStyle::Size::large, parent);
//               a QPushButton in every other respect (clicked, setDefault,
//               setSymbol("plus") for a symbol before the text).
//   Icon button new RendivoIconButtonLabel("ellipsis", 28, parent) — a
//               clickable rounded square; set its tooltip to its title.
//   Choices     RendivoSegmentedControl: setOptions(makeOptions<T>(…)),
//               setSelection(QVariant::fromValue(v)), signal activated(v).
//   Cards       auto* card = new RendivoCardModifier(std::nullopt, 12, parent);
//               give it a layout with your own margins; a tint such as
//               RendivoPalette::warning(widget) for a message card; or
//               RendivoCardModifier::paintCard(painter, rect, palette(), tint, 12).
//   Brand       new RendivoMark(26), new RendivoWordmark(RendivoWordmark::Scale::toolbar).
//   Symbols     RendivoSymbols::pixmap("web.camera", 16, colour, devicePixelRatioF()).
//   Fonts       rendivoFont(RendivoTextStyle::headline, font()).
//   Flags       RendivoStyleFlags::increasedContrast(), ::reducedTransparency()
//               (off unless the user turns them on).
//
// ContentView sets the accent as the palette's highlight, so Qt's own
// controls on every screen take it as their tint.

#include "app/RendivoButton.h"
#include "app/RendivoButtonStyle.h"
#include "app/RendivoCardModifier.h"
#include "app/RendivoIconButtonLabel.h"
#include "app/RendivoMark.h"
#include "app/RendivoPainting.h"
#include "app/RendivoPalette.h"
#include "app/RendivoSegment.h"
#include "app/RendivoSegmentedControl.h"
#include "app/RendivoStyleFlags.h"
#include "app/RendivoSymbols.h"
#include "app/RendivoTextStyle.h"
#include "app/RendivoWordmark.h"
