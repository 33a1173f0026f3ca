#pragma once

#include <QFrame>
#include <QString>

namespace tavrel {

// A panel: a raised 1-pixel bevel inside a lowered one, with an optional centred caption
// drawn on its surface (beneath its children).
class Panel final : public QFrame {
    Q_OBJECT
public:
    explicit Panel(QWidget* parent = nullptr, const QString& caption = QString());

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString caption_;
};

} // namespace tavrel
