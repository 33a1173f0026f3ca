/*
 * Overrides one style hint, the tooltip wake-up delay, and forwards every other hint to the
 * proxied style.
 */
#include "toolkit/ToolTipStyle.h"

namespace tavrel {

int ToolTipStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                            QStyleHintReturn* returnData) const {
    if (hint == QStyle::SH_ToolTip_WakeUpDelay)
        return WakeUpDelay;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

} // namespace tavrel
