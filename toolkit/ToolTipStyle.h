#pragma once

#include <QProxyStyle>

namespace tavrel {

// The desktop's style with hints that appear after half a second of rest.
class ToolTipStyle final : public QProxyStyle {
    Q_OBJECT
public:
    static constexpr int WakeUpDelay = 500;

    int styleHint(StyleHint hint, const QStyleOption* option = nullptr,
                  const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;
};

} // namespace tavrel
